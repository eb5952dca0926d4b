#include "dsp/amps/tables/RizavevazazDrive2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazDrive2::RizavevazazDrive2() : TableBase(Curves::kPoints) {}

const double* RizavevazazDrive2::curve() const { return Curves::kCurves[Curves::RizavevazazDrive2]; }

} // namespace OVN::DSP::WaveShapingTables
