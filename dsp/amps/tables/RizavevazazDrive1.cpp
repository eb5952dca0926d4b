#include "dsp/amps/tables/RizavevazazDrive1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazDrive1::RizavevazazDrive1() : TableBase(Curves::kPoints) {}

const double* RizavevazazDrive1::curve() const { return Curves::kCurves[Curves::RizavevazazDrive1]; }

} // namespace OVN::DSP::WaveShapingTables
