#include "dsp/amps/tables/VazediDozaraOverdrive.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VazediDozaraOverdrive::VazediDozaraOverdrive() : TableBase(Curves::kPoints) {}

const double* VazediDozaraOverdrive::curve() const { return Curves::kCurves[Curves::VazediDozaraOverdrive]; }

} // namespace OVN::DSP::WaveShapingTables
