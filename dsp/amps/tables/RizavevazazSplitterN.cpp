#include "dsp/amps/tables/RizavevazazSplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazSplitterN::RizavevazazSplitterN() : TableBase(Curves::kPoints) {}

const double* RizavevazazSplitterN::curve() const { return Curves::kCurves[Curves::RizavevazazSplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
