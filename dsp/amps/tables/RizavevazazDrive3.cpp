#include "dsp/amps/tables/RizavevazazDrive3.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazDrive3::RizavevazazDrive3() : TableBase(Curves::kPoints) {}

const double* RizavevazazDrive3::curve() const { return Curves::kCurves[Curves::RizavevazazDrive3]; }

} // namespace OVN::DSP::WaveShapingTables
