#include "dsp/amps/tables/ModernLeadStackSplitter1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackSplitter1::ModernLeadStackSplitter1() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackSplitter1::curve() const { return Curves::kCurves[Curves::ModernLeadStackSplitter1]; }

} // namespace OVN::DSP::WaveShapingTables
