#include "dsp/amps/tables/BassStackIntoV16.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

BassStackIntoV16::BassStackIntoV16() : TableBase(Curves::kPoints) {}

const double* BassStackIntoV16::curve() const { return Curves::kCurves[Curves::BassStackIntoV16]; }

} // namespace OVN::DSP::WaveShapingTables
