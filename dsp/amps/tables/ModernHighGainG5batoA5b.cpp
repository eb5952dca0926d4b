#include "dsp/amps/tables/ModernHighGainG5batoA5b.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainG5batoA5b::ModernHighGainG5batoA5b() : TableBase(Curves::kPoints) {}

const double* ModernHighGainG5batoA5b::curve() const { return Curves::kCurves[Curves::ModernHighGainG5batoA5b]; }

} // namespace OVN::DSP::WaveShapingTables
