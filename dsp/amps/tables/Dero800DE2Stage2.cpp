#include "dsp/amps/tables/Dero800DE2Stage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

Dero800DE2Stage2::Dero800DE2Stage2() : TableBase(Curves::kPoints) {}

const double* Dero800DE2Stage2::curve() const { return Curves::kCurves[Curves::Dero800DE2Stage2]; }

} // namespace OVN::DSP::WaveShapingTables
