#include "dsp/amps/tables/VarovaRovirSplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VarovaRovirSplitterN::VarovaRovirSplitterN() : TableBase(Curves::kPoints) {}

const double* VarovaRovirSplitterN::curve() const { return Curves::kCurves[Curves::VarovaRovirSplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
