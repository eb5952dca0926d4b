#include "dsp/amps/tables/HotRodLeadStage5.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadStage5::HotRodLeadStage5() : TableBase(Curves::kPoints) {}

const double* HotRodLeadStage5::curve() const { return Curves::kCurves[Curves::HotRodLeadStage5]; }

} // namespace OVN::DSP::WaveShapingTables
