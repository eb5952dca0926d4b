#include "dsp/amps/tables/ModernLeadStackStage8.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage8::ModernLeadStackStage8() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage8::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage8]; }

} // namespace OVN::DSP::WaveShapingTables
