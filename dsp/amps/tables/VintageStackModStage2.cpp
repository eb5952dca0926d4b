#include "dsp/amps/tables/VintageStackModStage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackModStage2::VintageStackModStage2() : TableBase(Curves::kPoints) {}

const double* VintageStackModStage2::curve() const { return Curves::kCurves[Curves::VintageStackModStage2]; }

} // namespace OVN::DSP::WaveShapingTables
