#include "dsp/amps/tables/ChimeComboMixtoA5A.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ChimeComboMixtoA5A::ChimeComboMixtoA5A() : TableBase(Curves::kPoints) {}

const double* ChimeComboMixtoA5A::curve() const { return Curves::kCurves[Curves::ChimeComboMixtoA5A]; }

} // namespace OVN::DSP::WaveShapingTables
