#include "dsp/amps/tables/VintageStackModPowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackModPowerTube::VintageStackModPowerTube() : TableBase(Curves::kPoints) {}

const double* VintageStackModPowerTube::curve() const { return Curves::kCurves[Curves::VintageStackModPowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
