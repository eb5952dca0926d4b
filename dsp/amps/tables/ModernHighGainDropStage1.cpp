#include "dsp/amps/tables/ModernHighGainDropStage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropStage1::ModernHighGainDropStage1() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropStage1::curve() const { return Curves::kCurves[Curves::ModernHighGainDropStage1]; }

} // namespace OVN::DSP::WaveShapingTables
