#include "dsp/amps/tables/Dero800DE2SplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

Dero800DE2SplitterN::Dero800DE2SplitterN() : TableBase(Curves::kPoints) {}

const double* Dero800DE2SplitterN::curve() const { return Curves::kCurves[Curves::Dero800DE2SplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
