#include "dsp/amps/tables/TweedBassComboBright1toV11.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

TweedBassComboBright1toV11::TweedBassComboBright1toV11() : TableBase(Curves::kPoints) {}

const double* TweedBassComboBright1toV11::curve() const { return Curves::kCurves[Curves::TweedBassComboBright1toV11]; }

} // namespace OVN::DSP::WaveShapingTables
