#include "dsp/amps/tables/ReduDariStage1Bril.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariStage1Bril::ReduDariStage1Bril() : TableBase(Curves::kPoints) {}

const double* ReduDariStage1Bril::curve() const { return Curves::kCurves[Curves::ReduDariStage1Bril]; }

} // namespace OVN::DSP::WaveShapingTables
