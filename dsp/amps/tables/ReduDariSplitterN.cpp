#include "dsp/amps/tables/ReduDariSplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ReduDariSplitterN::ReduDariSplitterN() : TableBase(Curves::kPoints) {}

const double* ReduDariSplitterN::curve() const { return Curves::kCurves[Curves::ReduDariSplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
