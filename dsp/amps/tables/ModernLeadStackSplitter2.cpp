#include "dsp/amps/tables/ModernLeadStackSplitter2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ModernLeadStackSplitter2::ModernLeadStackSplitter2() : TableBase(Curves::kPoints) {}

const double* ModernLeadStackSplitter2::curve() const { return Curves::kCurves[Curves::ModernLeadStackSplitter2]; }

} // namespace OVN::DSP::WaveShapingTables
