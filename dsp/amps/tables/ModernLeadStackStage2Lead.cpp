#include "dsp/amps/tables/ModernLeadStackStage2Lead.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage2Lead::ModernLeadStackStage2Lead() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage2Lead::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage2Lead]; }

} // namespace OVN::DSP::WaveShapingTables
