#include "dsp/amps/tables/RizavevazazClean.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazClean::RizavevazazClean() : TableBase(Curves::kPoints) {}

const double* RizavevazazClean::curve() const { return Curves::kCurves[Curves::RizavevazazClean]; }

} // namespace OVN::DSP::WaveShapingTables
