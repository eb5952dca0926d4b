#include "dsp/amps/tables/ModernHighGainDropStage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropStage2::ModernHighGainDropStage2() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropStage2::curve() const { return Curves::kCurves[Curves::ModernHighGainDropStage2]; }

} // namespace OVN::DSP::WaveShapingTables
