#include "dsp/amps/tables/ModernLeadStackStage6.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage6::ModernLeadStackStage6() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage6::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage6]; }

} // namespace OVN::DSP::WaveShapingTables
