#include "dsp/amps/tables/BassStackV16toV11.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

BassStackV16toV11::BassStackV16toV11() : TableBase(Curves::kPoints) {}

const double* BassStackV16toV11::curve() const { return Curves::kCurves[Curves::BassStackV16toV11]; }

} // namespace OVN::DSP::WaveShapingTables
