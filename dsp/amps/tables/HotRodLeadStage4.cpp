#include "dsp/amps/tables/HotRodLeadStage4.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadStage4::HotRodLeadStage4() : TableBase(Curves::kPoints) {}

const double* HotRodLeadStage4::curve() const { return Curves::kCurves[Curves::HotRodLeadStage4]; }

} // namespace OVN::DSP::WaveShapingTables
