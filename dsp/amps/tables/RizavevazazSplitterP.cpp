#include "dsp/amps/tables/RizavevazazSplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazSplitterP::RizavevazazSplitterP() : TableBase(Curves::kPoints) {}

const double* RizavevazazSplitterP::curve() const { return Curves::kCurves[Curves::RizavevazazSplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
