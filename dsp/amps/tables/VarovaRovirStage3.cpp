#include "dsp/amps/tables/VarovaRovirStage3.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VarovaRovirStage3::VarovaRovirStage3() : TableBase(Curves::kPoints) {}

const double* VarovaRovirStage3::curve() const { return Curves::kCurves[Curves::VarovaRovirStage3]; }

} // namespace OVN::DSP::WaveShapingTables
