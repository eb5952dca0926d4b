#include "dsp/amps/tables/ModernLeadStackStage2Rhythm.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage2Rhythm::ModernLeadStackStage2Rhythm() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage2Rhythm::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage2Rhythm]; }

} // namespace OVN::DSP::WaveShapingTables
