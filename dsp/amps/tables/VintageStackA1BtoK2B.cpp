#include "dsp/amps/tables/VintageStackA1BtoK2B.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackA1BtoK2B::VintageStackA1BtoK2B() : TableBase(Curves::kPoints) {}

const double* VintageStackA1BtoK2B::curve() const { return Curves::kCurves[Curves::VintageStackA1BtoK2B]; }

} // namespace OVN::DSP::WaveShapingTables
