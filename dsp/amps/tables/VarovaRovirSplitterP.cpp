#include "dsp/amps/tables/VarovaRovirSplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VarovaRovirSplitterP::VarovaRovirSplitterP() : TableBase(Curves::kPoints) {}

const double* VarovaRovirSplitterP::curve() const { return Curves::kCurves[Curves::VarovaRovirSplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
