#include "dsp/amps/tables/ModernLeadStackStage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage1::ModernLeadStackStage1() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage1::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage1]; }

} // namespace OVN::DSP::WaveShapingTables
