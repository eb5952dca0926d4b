#include "dsp/amps/tables/ModernHighGainR_G2atoA2a.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainR_G2atoA2a::ModernHighGainR_G2atoA2a() : TableBase(Curves::kPoints) {}

const double* ModernHighGainR_G2atoA2a::curve() const { return Curves::kCurves[Curves::ModernHighGainR_G2atoA2a]; }

} // namespace OVN::DSP::WaveShapingTables
