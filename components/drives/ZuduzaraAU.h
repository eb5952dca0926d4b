#pragma once
// Audio binding of the mid-boost overdrive pedal: two channel instances in the stereo
// wrapper, the "Stereo" switch, one value adaptor per knob and the read-only drive lamp.
// Parameters are made on the user-interface thread; the adaptors run on whichever thread
// changes a parameter, the lamp is read on the user-interface thread.

#include "components/drives/dsp/Zuduzara.h"
#include "engine/comp/ComponentAudioStereo.h"
#include "engine/parameters/EffectGetValueAdaptorStereo.h"
#include "engine/parameters/EffectValueChangeAdaptorStereo.h"

namespace OVN::VLTR::COMP {

class ZuduzaraAU : public ComponentAudioStereo<OVN::DSP::Zuduzara> {
public:
    void createParameters() override;

private:
    using Model = OVN::DSP::Zuduzara;
    template <void (Model::*Setter)(float)>
    using Knob = EffectValueChangeAdaptorStereo<float, Model, Setter>;

    Knob<&Model::setParamVolume> m_volume;
    Knob<&Model::setParamTone> m_tone;
    Knob<&Model::setParamDrive> m_drive;
    EffectGetValueAdaptorStereo<Model, &Model::displayDriveLamp> m_lamp;
    Knob<&Model::setParamBass> m_bass;
    Knob<&Model::setParamClean> m_clean;
    Knob<&Model::setParamBright> m_bright;
};

} // namespace OVN::VLTR::COMP
