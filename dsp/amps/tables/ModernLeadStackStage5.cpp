#include "dsp/amps/tables/ModernLeadStackStage5.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage5::ModernLeadStackStage5() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage5::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage5]; }

} // namespace OVN::DSP::WaveShapingTables
