#include "dsp/amps/tables/ReduDariPowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariPowerTube::ReduDariPowerTube() : TableBase(Curves::kPoints) {}

const double* ReduDariPowerTube::curve() const { return Curves::kCurves[Curves::ReduDariPowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
