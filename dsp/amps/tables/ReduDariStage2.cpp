#include "dsp/amps/tables/ReduDariStage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariStage2::ReduDariStage2() : TableBase(Curves::kPoints) {}

const double* ReduDariStage2::curve() const { return Curves::kCurves[Curves::ReduDariStage2]; }

} // namespace OVN::DSP::WaveShapingTables
