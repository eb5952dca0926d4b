#include "dsp/amps/tables/ModernHighGainDropSplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropSplitterP::ModernHighGainDropSplitterP() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropSplitterP::curve() const { return Curves::kCurves[Curves::ModernHighGainDropSplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
