#include "dsp/amps/tables/ModernHighGainDropStage3.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropStage3::ModernHighGainDropStage3() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropStage3::curve() const { return Curves::kCurves[Curves::ModernHighGainDropStage3]; }

} // namespace OVN::DSP::WaveShapingTables
