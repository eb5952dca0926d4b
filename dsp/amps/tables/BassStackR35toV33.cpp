#include "dsp/amps/tables/BassStackR35toV33.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

BassStackR35toV33::BassStackR35toV33() : TableBase(Curves::kPoints) {}

const double* BassStackR35toV33::curve() const { return Curves::kCurves[Curves::BassStackR35toV33]; }

} // namespace OVN::DSP::WaveShapingTables
