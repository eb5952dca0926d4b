#include "dsp/amps/tables/CleanComboA1atoA1b.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

CleanComboA1atoA1b::CleanComboA1atoA1b() : TableBase(Curves::kPoints) {}

const double* CleanComboA1atoA1b::curve() const { return Curves::kCurves[Curves::CleanComboA1atoA1b]; }

} // namespace OVN::DSP::WaveShapingTables
