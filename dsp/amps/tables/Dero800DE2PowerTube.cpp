#include "dsp/amps/tables/Dero800DE2PowerTube.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

Dero800DE2PowerTube::Dero800DE2PowerTube() : TableBase(Curves::kPoints) {}

const double* Dero800DE2PowerTube::curve() const { return Curves::kCurves[Curves::Dero800DE2PowerTube]; }

} // namespace OVN::DSP::WaveShapingTables
