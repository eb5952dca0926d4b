#include "dsp/amps/tables/VazediDozaraDistortion.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VazediDozaraDistortion::VazediDozaraDistortion() : TableBase(Curves::kPoints) {}

const double* VazediDozaraDistortion::curve() const { return Curves::kCurves[Curves::VazediDozaraDistortion]; }

} // namespace OVN::DSP::WaveShapingTables
