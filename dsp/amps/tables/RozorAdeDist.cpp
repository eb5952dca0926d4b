#include "dsp/amps/tables/RozorAdeDist.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

RozorAdeDist::RozorAdeDist() : TableBase(Curves::kPoints) {}

const double* RozorAdeDist::curve() const { return Curves::kCurves[Curves::RozorAdeDist]; }

} // namespace OVN::DSP::WaveShapingTables
