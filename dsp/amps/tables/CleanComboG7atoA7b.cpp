#include "dsp/amps/tables/CleanComboG7atoA7b.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

CleanComboG7atoA7b::CleanComboG7atoA7b() : TableBase(Curves::kPoints) {}

const double* CleanComboG7atoA7b::curve() const { return Curves::kCurves[Curves::CleanComboG7atoA7b]; }

} // namespace OVN::DSP::WaveShapingTables
