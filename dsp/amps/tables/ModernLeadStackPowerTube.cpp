#include "dsp/amps/tables/ModernLeadStackPowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackPowerTube::ModernLeadStackPowerTube() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackPowerTube::curve() const { return Curves::kCurves[Curves::ModernLeadStackPowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
