#include "dsp/amps/tables/VintageStackModStage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackModStage1::VintageStackModStage1() : TableBase(Curves::kPoints) {}

const double* VintageStackModStage1::curve() const { return Curves::kCurves[Curves::VintageStackModStage1]; }

} // namespace OVN::DSP::WaveShapingTables
