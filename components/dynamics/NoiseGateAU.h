#pragma once
// Audio binding of the noise gate: the gate effect object, one value adaptor per parameter
// (the threshold and learn adaptors read the effect back) and the parameters in their
// stored order. Parameters are made on the user-interface thread; the adaptors run on
// whichever thread changes or polls a parameter; process and control on the audio thread.

#include "components/dynamics/NoiseGateAudioData.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectGetValueAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"

#include <string>

namespace OVN::VLTR::COMP {

class ParameterOwner;

class NoiseGateAU : public ComponentAudio<NoiseGateAudioData> {
public:
    using Dsp = NoiseGateAudioData;

    NoiseGateAU();
    ~NoiseGateAU() override;

    ProcessFunction processFunction() override { return &process; }
    ControlFunction controlFunction() override { return &control; }
    void createParameters() override;

    static void thresholdText(float normalized, std::string& text, ParameterOwner* owner);
    static void holdText(float normalized, std::string& text, ParameterOwner* owner);
    static void attackText(float normalized, std::string& text, ParameterOwner* owner);
    static void releaseText(float normalized, std::string& text, ParameterOwner* owner);

private:
    static void process(void* effect, int32_t frames, const SignalRecord& record);
    static void control(void* effect);

    using Knob = EffectValueChangeAdaptor<Dsp, IdentityValueConverter>;

    EffectValueChangeAdaptorDouble<Dsp, LinearValueConverter<float>> m_threshold;
    Knob m_hold;
    Knob m_attack;
    Knob m_release;
    EffectValueChangeAdaptorDouble<Dsp, BoolValueConverter> m_learn;
    EffectGetValueAdaptor<Dsp, IdentityValueConverter> m_gateLamp;
};

} // namespace OVN::VLTR::COMP
