#include "dsp/amps/tables/SpaceTapePreamp.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

SpaceTapePreamp::SpaceTapePreamp() : TableBase(Curves::kPoints) {}

const double* SpaceTapePreamp::curve() const { return Curves::kCurves[Curves::SpaceTapePreamp]; }

} // namespace OVN::DSP::WaveShapingTables
