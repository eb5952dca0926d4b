#include "dsp/amps/tables/VorarOzeStage1.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VorarOzeStage1::VorarOzeStage1() : TableBase(Curves::kPoints) {}

const double* VorarOzeStage1::curve() const { return Curves::kCurves[Curves::VorarOzeStage1]; }

} // namespace OVN::DSP::WaveShapingTables
