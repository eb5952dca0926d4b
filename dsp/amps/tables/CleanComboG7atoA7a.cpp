#include "dsp/amps/tables/CleanComboG7atoA7a.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

CleanComboG7atoA7a::CleanComboG7atoA7a() : TableBase(Curves::kPoints) {}

const double* CleanComboG7atoA7a::curve() const { return Curves::kCurves[Curves::CleanComboG7atoA7a]; }

} // namespace OVN::DSP::WaveShapingTables
