#pragma once
// Transfer curve of a drive pedal's clipping stage (curve in WaveShapingCurves). Created and solved
// where the effect initialises; read on the audio thread.

#include "dsp/amps/tables/TableBase.h"

namespace OVN::DSP::WaveShapingTables {

class CatClipper : public TableBase {
public:
    CatClipper();
    const double* curve() const override;
};

} // namespace OVN::DSP::WaveShapingTables
