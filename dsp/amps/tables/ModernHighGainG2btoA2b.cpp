#include "dsp/amps/tables/ModernHighGainG2btoA2b.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainG2btoA2b::ModernHighGainG2btoA2b() : TableBase(Curves::kPoints) {}

const double* ModernHighGainG2btoA2b::curve() const { return Curves::kCurves[Curves::ModernHighGainG2btoA2b]; }

} // namespace OVN::DSP::WaveShapingTables
