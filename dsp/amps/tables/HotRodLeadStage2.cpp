#include "dsp/amps/tables/HotRodLeadStage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadStage2::HotRodLeadStage2() : TableBase(Curves::kPoints) {}

const double* HotRodLeadStage2::curve() const { return Curves::kCurves[Curves::HotRodLeadStage2]; }

} // namespace OVN::DSP::WaveShapingTables
