#include "dsp/amps/tables/HotRodLeadStage7.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadStage7::HotRodLeadStage7() : TableBase(Curves::kPoints) {}

const double* HotRodLeadStage7::curve() const { return Curves::kCurves[Curves::HotRodLeadStage7]; }

} // namespace OVN::DSP::WaveShapingTables
