#pragma once
// Transfer curve of an echo unit's drive stage (curve in WaveShapingCurves). Created and solved
// where the effect initialises; read on the audio thread.

#include "dsp/amps/tables/TableBase.h"

namespace OVN::DSP::WaveShapingTables {

class SpaceTapePreamp : public TableBase {
public:
    SpaceTapePreamp();
    const double* curve() const override;
};

} // namespace OVN::DSP::WaveShapingTables
