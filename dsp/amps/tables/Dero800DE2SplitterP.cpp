#include "dsp/amps/tables/Dero800DE2SplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

Dero800DE2SplitterP::Dero800DE2SplitterP() : TableBase(Curves::kPoints) {}

const double* Dero800DE2SplitterP::curve() const { return Curves::kCurves[Curves::Dero800DE2SplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
