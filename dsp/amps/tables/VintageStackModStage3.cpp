#include "dsp/amps/tables/VintageStackModStage3.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackModStage3::VintageStackModStage3() : TableBase(Curves::kPoints) {}

const double* VintageStackModStage3::curve() const { return Curves::kCurves[Curves::VintageStackModStage3]; }

} // namespace OVN::DSP::WaveShapingTables
