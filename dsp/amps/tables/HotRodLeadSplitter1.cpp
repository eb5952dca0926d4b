#include "dsp/amps/tables/HotRodLeadSplitter1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

HotRodLeadSplitter1::HotRodLeadSplitter1() : TableBase(Curves::kPoints) {}

const double* HotRodLeadSplitter1::curve() const { return Curves::kCurves[Curves::HotRodLeadSplitter1]; }

} // namespace OVN::DSP::WaveShapingTables
