#include "dsp/amps/tables/HotRodLeadPowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadPowerTube::HotRodLeadPowerTube() : TableBase(Curves::kPoints) {}

const double* HotRodLeadPowerTube::curve() const { return Curves::kCurves[Curves::HotRodLeadPowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
