#include "dsp/amps/tables/HotRodLeadSplitter2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadSplitter2::HotRodLeadSplitter2() : TableBase(Curves::kPoints) {}

const double* HotRodLeadSplitter2::curve() const { return Curves::kCurves[Curves::HotRodLeadSplitter2]; }

} // namespace OVN::DSP::WaveShapingTables
