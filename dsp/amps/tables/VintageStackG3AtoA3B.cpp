#include "dsp/amps/tables/VintageStackG3AtoA3B.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackG3AtoA3B::VintageStackG3AtoA3B() : TableBase(Curves::kPoints) {}

const double* VintageStackG3AtoA3B::curve() const { return Curves::kCurves[Curves::VintageStackG3AtoA3B]; }

} // namespace OVN::DSP::WaveShapingTables
