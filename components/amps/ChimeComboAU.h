#pragma once
// Audio binding of the chime combo amplifier: two chime combo channel models in the stereo
// wrapper, the "Stereo" switch and one value adaptor per knob and switch, the parameters
// in their stored order, the built-in defaults and the reading rule of the "VT5 Mode"
// voicing switch for states stored before it existed. Parameters and persistence run on the
// user-interface thread; the adaptors on whichever thread changes a parameter.

#include "components/amps/ComponentAudioAmpStereo.h"
#include "engine/parameters/EffectValueChangeAdaptorStereo.h"
#include "dsp/amps/VltrChimeCombo.h"

#include <cstdint>

namespace OVN::VLTR::COMP {

class ChimeComboAU : public ComponentAudioAmpStereo<OVN::DSP::VltrChimeCombo> {
public:
    // Stamp of "VT5 Mode": it yields a contested host slot to every parameter with a lower one.
    static constexpr uint32_t kVoicingStamp = 2008171513u;

    void createParameters() override;
    void defineParameterDefaults() override;
    // States written before "VT5 Mode" existed keep the voicing they were made with.
    void readXml(OVN::XML::Node component) override;

private:
    using Model = OVN::DSP::VltrChimeCombo;
    template <void (Model::*Setter)(float)>
    using Knob = EffectValueChangeAdaptorStereo<float, Model, Setter>;
    template <void (Model::*Setter)(bool)>
    using Switch = EffectValueChangeAdaptorStereo<bool, Model, Setter>;

    Knob<&Model::setParamNormalVolume> m_normalVolume;
    Knob<&Model::setParamBrilliantVolume> m_brilliantVolume;
    Knob<&Model::setParamTreble> m_treble;
    Knob<&Model::setParamBass> m_bass;
    Knob<&Model::setParamToneCut> m_toneCut;
    Knob<&Model::setParamTremoloSpeed> m_tremoloSpeed;
    Knob<&Model::setParamTremoloDepth> m_tremoloDepth;
    Switch<&Model::setParamHz> m_hz;
    Knob<&Model::setParamVariac> m_variac;
    Knob<&Model::setParamSag> m_sag;
    Knob<&Model::setParamResponse> m_response;
    Knob<&Model::setParamBias> m_bias;
    Switch<&Model::setParamVT5Mode> m_vt5Mode;
};

} // namespace OVN::VLTR::COMP
