#include "dsp/amps/tables/ModernHighGainA2btoA3a.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainA2btoA3a::ModernHighGainA2btoA3a() : TableBase(Curves::kPoints) {}

const double* ModernHighGainA2btoA3a::curve() const { return Curves::kCurves[Curves::ModernHighGainA2btoA3a]; }

} // namespace OVN::DSP::WaveShapingTables
