#include "dsp/amps/tables/ChimeComboG89toI89.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ChimeComboG89toI89::ChimeComboG89toI89() : TableBase(Curves::kPoints) {}

const double* ChimeComboG89toI89::curve() const { return Curves::kCurves[Curves::ChimeComboG89toI89]; }

} // namespace OVN::DSP::WaveShapingTables
