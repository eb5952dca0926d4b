#include "dsp/amps/tables/ReduDariStage3.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariStage3::ReduDariStage3() : TableBase(Curves::kPoints) {}

const double* ReduDariStage3::curve() const { return Curves::kCurves[Curves::ReduDariStage3]; }

} // namespace OVN::DSP::WaveShapingTables
