#include "dsp/amps/tables/ModernLeadStackStage3Rhythm.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackStage3Rhythm::ModernLeadStackStage3Rhythm() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackStage3Rhythm::curve() const { return Curves::kCurves[Curves::ModernLeadStackStage3Rhythm]; }

} // namespace OVN::DSP::WaveShapingTables
