#include "dsp/amps/tables/ModernHighGainDropSplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropSplitterN::ModernHighGainDropSplitterN() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropSplitterN::curve() const { return Curves::kCurves[Curves::ModernHighGainDropSplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
