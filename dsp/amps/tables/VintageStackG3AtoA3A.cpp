#include "dsp/amps/tables/VintageStackG3AtoA3A.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackG3AtoA3A::VintageStackG3AtoA3A() : TableBase(Curves::kPoints) {}

const double* VintageStackG3AtoA3A::curve() const { return Curves::kCurves[Curves::VintageStackG3AtoA3A]; }

} // namespace OVN::DSP::WaveShapingTables
