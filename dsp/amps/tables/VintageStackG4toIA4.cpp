#include "dsp/amps/tables/VintageStackG4toIA4.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VintageStackG4toIA4::VintageStackG4toIA4() : TableBase(Curves::kPoints) {}

const double* VintageStackG4toIA4::curve() const { return Curves::kCurves[Curves::VintageStackG4toIA4]; }

} // namespace OVN::DSP::WaveShapingTables
