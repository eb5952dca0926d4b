#include "dsp/amps/tables/ModernLeadStackStage3Lead.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage3Lead::ModernLeadStackStage3Lead() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage3Lead::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage3Lead]; }

} // namespace OVN::DSP::WaveShapingTables
