#include "dsp/amps/tables/TweedBassComboV11toV28.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

TweedBassComboV11toV28::TweedBassComboV11toV28() : TableBase(Curves::kPoints) {}

const double* TweedBassComboV11toV28::curve() const { return Curves::kCurves[Curves::TweedBassComboV11toV28]; }

} // namespace OVN::DSP::WaveShapingTables
