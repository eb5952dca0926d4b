#include "dsp/amps/tables/VarovaRovirStage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VarovaRovirStage1::VarovaRovirStage1() : TableBase(Curves::kPoints) {}

const double* VarovaRovirStage1::curve() const { return Curves::kCurves[Curves::VarovaRovirStage1]; }

} // namespace OVN::DSP::WaveShapingTables
