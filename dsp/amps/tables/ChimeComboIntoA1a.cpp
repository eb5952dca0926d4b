#include "dsp/amps/tables/ChimeComboIntoA1a.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ChimeComboIntoA1a::ChimeComboIntoA1a() : TableBase(Curves::kPoints) {}

const double* ChimeComboIntoA1a::curve() const { return Curves::kCurves[Curves::ChimeComboIntoA1a]; }

} // namespace OVN::DSP::WaveShapingTables
