#pragma once
// Audio binding of the dual delay: the DSP object, one value adaptor per parameter, the
// parameters in their stored order with their display texts, and the process and control
// entries the rack's process lists call. Parameters and persistence run on the
// user-interface thread; the adaptors on whichever thread changes a parameter; the entries
// on the audio thread.

#include "components/delays/dsp/DualDelay.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"

#include <string>

namespace OVN::VLTR::COMP {

class DualDelayAU : public ComponentAudio<OVN::DSP::DualDelay> {
public:
    DualDelayAU() = default;

    void createParameters() override;
    // "X-FB" starts at 0; every other parameter keeps its built-in default.
    void defineParameterDefaults() override;
    ProcessFunction processFunction() override;
    ControlFunction controlFunction() override;

    // Display texts.
    static void percentText(float value, std::string& text, ParameterOwner* owner);
    static void widthText(float value, std::string& text, ParameterOwner* owner);
    // A time or predelay knob: the note value while its sync unit is synced, else its
    // period in milliseconds. Unit is one of OVN::DSP::DualDelay::SyncUnit.
    template <int Unit>
    static void timeText(float value, std::string& text, ParameterOwner* owner);

private:
    using Dsp = OVN::DSP::DualDelay;
    using Knob = EffectValueChangeAdaptor<Dsp, IdentityValueConverter>;
    using ReadBackKnob = EffectValueChangeAdaptorDouble<Dsp, IdentityValueConverter>;
    using Switch = EffectValueChangeAdaptor<Dsp, BoolValueConverter>;

    Switch m_sync{&Dsp::setParamSync};
    Switch m_preSync{&Dsp::setParamPreSync};
    ReadBackKnob m_timeLeft{&Dsp::setParamTimeLeft, &Dsp::getParamTimeLeft};
    ReadBackKnob m_timeRight{&Dsp::setParamTimeRight, &Dsp::getParamTimeRight};
    Knob m_levelLeft{&Dsp::setParamLevelLeft};
    Knob m_levelRight{&Dsp::setParamLevelRight};
    ReadBackKnob m_feedbackLeft{&Dsp::setParamFeedbackLeft, &Dsp::getParamFeedbackLeft};
    ReadBackKnob m_feedbackRight{&Dsp::setParamFeedbackRight, &Dsp::getParamFeedbackRight};
    ReadBackKnob m_preDelayLeft{&Dsp::setParamPreDelayLeft, &Dsp::getParamPreDelayLeft};
    ReadBackKnob m_preDelayRight{&Dsp::setParamPreDelayRight, &Dsp::getParamPreDelayRight};
    ReadBackKnob m_crossFeedback{&Dsp::setParamCrossFeedback, &Dsp::getParamCrossFeedback};
    Knob m_width{&Dsp::setParamWidth};
    Knob m_mix{&Dsp::setParamMix};
    Switch m_tap{&Dsp::onTap};
    Switch m_mute{&Dsp::setParamInputMute};
};

} // namespace OVN::VLTR::COMP
