#include "dsp/amps/tables/ModernHighGainDropStage4.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernHighGainDropStage4::ModernHighGainDropStage4() : TableBase(Curves::kPoints) {}

const double* ModernHighGainDropStage4::curve() const { return Curves::kCurves[Curves::ModernHighGainDropStage4]; }

} // namespace OVN::DSP::WaveShapingTables
