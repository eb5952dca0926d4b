#include "dsp/amps/tables/ModernLeadStackStage4.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage4::ModernLeadStackStage4() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage4::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage4]; }

} // namespace OVN::DSP::WaveShapingTables
