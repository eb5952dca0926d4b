#include "dsp/amps/tables/Dero800DE2BoostStage.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

Dero800DE2BoostStage::Dero800DE2BoostStage() : TableBase(Curves::kPoints) {}

const double* Dero800DE2BoostStage::curve() const { return Curves::kCurves[Curves::Dero800DE2BoostStage]; }

} // namespace OVN::DSP::WaveShapingTables
