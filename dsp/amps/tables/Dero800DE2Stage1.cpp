#include "dsp/amps/tables/Dero800DE2Stage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

Dero800DE2Stage1::Dero800DE2Stage1() : TableBase(Curves::kPoints) {}

const double* Dero800DE2Stage1::curve() const { return Curves::kCurves[Curves::Dero800DE2Stage1]; }

} // namespace OVN::DSP::WaveShapingTables
