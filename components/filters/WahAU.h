#pragma once
// Audio binding of the fully adjustable wah: two channel instances in the stereo wrapper, the
// "Stereo" switch and one value adaptor per control (pedal, mode, dry and the minimum, middle
// and maximum of the frequency, resonance and level curves). Parameters are made on the
// user-interface thread; the adaptors run on whichever thread changes a parameter.

#include "components/filters/dsp/WahWah.h"
#include "engine/comp/ComponentAudioStereo.h"
#include "engine/parameters/EffectValueChangeAdaptorStereo.h"

#include <string>

namespace OVN::VLTR::COMP {

class ParameterOwner;

class WahAU : public ComponentAudioStereo<OVN::DSP::WahWah> {
public:
    void createParameters() override;

    // Value texts, from the normalised value.
    static void percentText(float normalized, std::string& text, ParameterOwner* owner);
    static void modeText(float normalized, std::string& text, ParameterOwner* owner);
    static void dryText(float normalized, std::string& text, ParameterOwner* owner);
    static void pitchMinText(float normalized, std::string& text, ParameterOwner* owner);
    static void pitchMaxText(float normalized, std::string& text, ParameterOwner* owner);
    static void resonanceText(float normalized, std::string& text, ParameterOwner* owner);
    static void levelText(float normalized, std::string& text, ParameterOwner* owner);

private:
    using Model = OVN::DSP::WahWah;
    template <void (Model::*Setter)(float)>
    using Knob = EffectValueChangeAdaptorStereo<float, Model, Setter>;

    Knob<&Model::setParamPedal> m_pedal;
    Knob<&Model::setParamLpBpHp> m_mode;
    Knob<&Model::setParamDry> m_dry;
    Knob<&Model::setParamPitchMin> m_pitchMin;
    Knob<&Model::setParamPitchMid> m_pitchMid;
    Knob<&Model::setParamPitchMax> m_pitchMax;
    Knob<&Model::setParamResMin> m_resMin;
    Knob<&Model::setParamResMid> m_resMid;
    Knob<&Model::setParamResMax> m_resMax;
    Knob<&Model::setParamLvlMin> m_lvlMin;
    Knob<&Model::setParamLvlMid> m_lvlMid;
    Knob<&Model::setParamLvlMax> m_lvlMax;
};

} // namespace OVN::VLTR::COMP
