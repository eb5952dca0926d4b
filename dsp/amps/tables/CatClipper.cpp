#include "dsp/amps/tables/CatClipper.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

CatClipper::CatClipper() : TableBase(Curves::kPoints) {}

const double* CatClipper::curve() const { return Curves::kCurves[Curves::CatClipper]; }

} // namespace OVN::DSP::WaveShapingTables
