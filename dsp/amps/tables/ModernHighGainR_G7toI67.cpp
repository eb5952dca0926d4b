#include "dsp/amps/tables/ModernHighGainR_G7toI67.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainR_G7toI67::ModernHighGainR_G7toI67() : TableBase(Curves::kPoints) {}

const double* ModernHighGainR_G7toI67::curve() const { return Curves::kCurves[Curves::ModernHighGainR_G7toI67]; }

} // namespace OVN::DSP::WaveShapingTables
