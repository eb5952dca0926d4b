#include "dsp/amps/tables/VintageStackInItoA1B.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackInItoA1B::VintageStackInItoA1B() : TableBase(Curves::kPoints) {}

const double* VintageStackInItoA1B::curve() const { return Curves::kCurves[Curves::VintageStackInItoA1B]; }

} // namespace OVN::DSP::WaveShapingTables
