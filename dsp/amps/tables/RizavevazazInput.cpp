#include "dsp/amps/tables/RizavevazazInput.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RizavevazazInput::RizavevazazInput() : TableBase(Curves::kPoints) {}

const double* RizavevazazInput::curve() const { return Curves::kCurves[Curves::RizavevazazInput]; }

} // namespace OVN::DSP::WaveShapingTables
