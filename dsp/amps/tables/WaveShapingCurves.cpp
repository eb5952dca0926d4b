#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables::Curves {

// The values file lists the curves in the order of the names file, so row i is curve Id i.
const double kCurves[kCount][kPoints] = {
#define CURVE(name, ...) __VA_ARGS__,
#include "tools/amps/WaveShapingCurves.inc"
#undef CURVE
};

} // namespace OVN::DSP::WaveShapingTables::Curves
