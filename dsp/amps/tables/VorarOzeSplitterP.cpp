#include "dsp/amps/tables/VorarOzeSplitterP.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VorarOzeSplitterP::VorarOzeSplitterP() : TableBase(Curves::kPoints) {}

const double* VorarOzeSplitterP::curve() const { return Curves::kCurves[Curves::VorarOzeSplitterP]; }

} // namespace OVN::DSP::WaveShapingTables
