#include "dsp/amps/tables/HotRodLeadStage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadStage1::HotRodLeadStage1() : TableBase(Curves::kPoints) {}

const double* HotRodLeadStage1::curve() const { return Curves::kCurves[Curves::HotRodLeadStage1]; }

} // namespace OVN::DSP::WaveShapingTables
