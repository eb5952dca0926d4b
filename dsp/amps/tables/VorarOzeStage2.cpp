#include "dsp/amps/tables/VorarOzeStage2.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VorarOzeStage2::VorarOzeStage2() : TableBase(Curves::kPoints) {}

const double* VorarOzeStage2::curve() const { return Curves::kCurves[Curves::VorarOzeStage2]; }

} // namespace OVN::DSP::WaveShapingTables
