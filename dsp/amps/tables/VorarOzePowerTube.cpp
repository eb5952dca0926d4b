#include "dsp/amps/tables/VorarOzePowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VorarOzePowerTube::VorarOzePowerTube() : TableBase(Curves::kPoints) {}

const double* VorarOzePowerTube::curve() const { return Curves::kCurves[Curves::VorarOzePowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
