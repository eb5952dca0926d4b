#include "dsp/amps/tables/ZaDivoClipper.h"

#include "dsp/amps/tables/WaveShapingCurves.h"

namespace OVN::DSP::WaveShapingTables {

ZaDivoClipper::ZaDivoClipper() : TableBase(Curves::kPoints) {}

const double* ZaDivoClipper::curve() const { return Curves::kCurves[Curves::ZaDivoClipper]; }

} // namespace OVN::DSP::WaveShapingTables
