#include "dsp/amps/tables/BigFuzz.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

BigFuzz::BigFuzz() : TableBase(Curves::kPoints) {}

const double* BigFuzz::curve() const { return Curves::kCurves[Curves::BigFuzz]; }

} // namespace OVN::DSP::WaveShapingTables
