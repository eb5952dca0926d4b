#include "dsp/amps/tables/ZuduzaraClipper.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ZuduzaraClipper::ZuduzaraClipper() : TableBase(Curves::kPoints) {}

const double* ZuduzaraClipper::curve() const { return Curves::kCurves[Curves::ZuduzaraClipper]; }

} // namespace OVN::DSP::WaveShapingTables
