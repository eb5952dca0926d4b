#include "dsp/amps/tables/VorarOzeSplitterN.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VorarOzeSplitterN::VorarOzeSplitterN() : TableBase(Curves::kPoints) {}

const double* VorarOzeSplitterN::curve() const { return Curves::kCurves[Curves::VorarOzeSplitterN]; }

} // namespace OVN::DSP::WaveShapingTables
