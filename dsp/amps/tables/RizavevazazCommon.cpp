#include "dsp/amps/tables/RizavevazazCommon.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazCommon::RizavevazazCommon() : TableBase(Curves::kPoints) {}

const double* RizavevazazCommon::curve() const { return Curves::kCurves[Curves::RizavevazazCommon]; }

} // namespace OVN::DSP::WaveShapingTables
