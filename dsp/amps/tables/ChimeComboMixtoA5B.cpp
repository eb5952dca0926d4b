#include "dsp/amps/tables/ChimeComboMixtoA5B.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ChimeComboMixtoA5B::ChimeComboMixtoA5B() : TableBase(Curves::kPoints) {}

const double* ChimeComboMixtoA5B::curve() const { return Curves::kCurves[Curves::ChimeComboMixtoA5B]; }

} // namespace OVN::DSP::WaveShapingTables
