#include "dsp/amps/tables/VazuRudTransistor.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

VazuRudTransistor::VazuRudTransistor() : TableBase(Curves::kPoints) {}

const double* VazuRudTransistor::curve() const { return Curves::kCurves[Curves::VazuRudTransistor]; }

} // namespace OVN::DSP::WaveShapingTables
