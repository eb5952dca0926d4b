#include "dsp/amps/tables/ModernHighGainG5batoA5a.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainG5batoA5a::ModernHighGainG5batoA5a() : TableBase(Curves::kPoints) {}

const double* ModernHighGainG5batoA5a::curve() const { return Curves::kCurves[Curves::ModernHighGainG5batoA5a]; }

} // namespace OVN::DSP::WaveShapingTables
