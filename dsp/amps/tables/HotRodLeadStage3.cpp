#include "dsp/amps/tables/HotRodLeadStage3.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadStage3::HotRodLeadStage3() : TableBase(Curves::kPoints) {}

const double* HotRodLeadStage3::curve() const { return Curves::kCurves[Curves::HotRodLeadStage3]; }

} // namespace OVN::DSP::WaveShapingTables
