#pragma once
// Stage table of one tube stage of an amplifier model (curve in WaveShapingCurves). Created
// and solved where the model initialises; read on the audio thread.

#include "dsp/amps/tables/TableBase.h"

namespace OVN::DSP::WaveShapingTables {

class CleanComboA1atoA1b : public TableBase {
public:
    CleanComboA1atoA1b();
    const double* curve() const override;
};

} // namespace OVN::DSP::WaveShapingTables
