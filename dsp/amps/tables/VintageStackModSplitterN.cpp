#include "dsp/amps/tables/VintageStackModSplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackModSplitterN::VintageStackModSplitterN() : TableBase(Curves::kPoints) {}

const double* VintageStackModSplitterN::curve() const { return Curves::kCurves[Curves::VintageStackModSplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
