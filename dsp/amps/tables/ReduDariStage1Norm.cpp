#include "dsp/amps/tables/ReduDariStage1Norm.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariStage1Norm::ReduDariStage1Norm() : TableBase(Curves::kPoints) {}

const double* ReduDariStage1Norm::curve() const { return Curves::kCurves[Curves::ReduDariStage1Norm]; }

} // namespace OVN::DSP::WaveShapingTables
