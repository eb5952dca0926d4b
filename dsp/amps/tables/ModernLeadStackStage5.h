#pragma once
// Stage table of one tube stage of an amplifier model (curve in WaveShapingCurves). Created
// and solved where the model initialises; read on the audio thread.

#include "dsp/amps/tables/TableBase.h"

namespace OVN::DSP::WaveShapingTables {

class ModernLeadStackStage5 : public TableBase {
public:
    ModernLeadStackStage5();
    const double* curve() const override;
};

} // namespace OVN::DSP::WaveShapingTables
