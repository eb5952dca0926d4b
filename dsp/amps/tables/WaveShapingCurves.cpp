#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables::Curves {

#define CURVE(name, ...) const double name[kPoints] = __VA_ARGS__;
#include "tools/amps/WaveShapingCurves.inc"
#undef CURVE

} // namespace OVN::DSP::WaveShapingTables::Curves
