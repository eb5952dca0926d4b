#include "dsp/amps/tables/VintageStackModSplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackModSplitterP::VintageStackModSplitterP() : TableBase(Curves::kPoints) {}

const double* VintageStackModSplitterP::curve() const { return Curves::kCurves[Curves::VintageStackModSplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
