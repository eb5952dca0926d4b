#include "dsp/amps/tables/VarovaRovirStage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VarovaRovirStage2::VarovaRovirStage2() : TableBase(Curves::kPoints) {}

const double* VarovaRovirStage2::curve() const { return Curves::kCurves[Curves::VarovaRovirStage2]; }

} // namespace OVN::DSP::WaveShapingTables
