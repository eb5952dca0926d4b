#include "dsp/amps/tables/ReduDariSplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariSplitterP::ReduDariSplitterP() : TableBase(Curves::kPoints) {}

const double* ReduDariSplitterP::curve() const { return Curves::kCurves[Curves::ReduDariSplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
