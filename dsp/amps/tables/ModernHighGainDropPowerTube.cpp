#include "dsp/amps/tables/ModernHighGainDropPowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropPowerTube::ModernHighGainDropPowerTube() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropPowerTube::curve() const { return Curves::kCurves[Curves::ModernHighGainDropPowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
