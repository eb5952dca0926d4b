#include "dsp/amps/tables/ChimeComboA1atoK2a.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ChimeComboA1atoK2a::ChimeComboA1atoK2a() : TableBase(Curves::kPoints) {}

const double* ChimeComboA1atoK2a::curve() const { return Curves::kCurves[Curves::ChimeComboA1atoK2a]; }

} // namespace OVN::DSP::WaveShapingTables
