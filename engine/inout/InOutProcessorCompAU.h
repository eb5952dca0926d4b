#pragma once
// The audio binding of the input/output unit: embeds the rack's input and output stage and
// owns the unit's parameters (input stage, master volume, limiter, host bypass), whose
// adaptors write into the stage. The audio rack reaches the stage and the host-bypass
// parameter through it; the user interface calls modifyInputChannels as one undoable edit.
// User-interface thread, except processor()'s audio passes, the control function and
// isVst3BypassOn (audio thread).

#include "engine/comp/ComponentAudio.h"
#include "engine/database/BlockingUndoSubscriber.h"
#include "engine/inout/InOutProcessor.h"
#include "engine/parameters/BoolValueConverter.h"
#include "engine/parameters/EffectGetValueAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/LinearValueConverter.h"

#include <string>

namespace OVN::VLTR::COMP {

template <class T>
class Parameter;

class InOutProcessorCompAU : public ComponentAudio<OVN::VLTR::AUDIO::InOutProcessor>,
                             public OVN::VLTR::DB::BlockingUndoSubscriber {
public:
    using Processor = OVN::VLTR::AUDIO::InOutProcessor;

    // The stage receives this share of the normalised "Gate Threshold".
    static constexpr float kThresholdRange = 0.6666667f;
    static constexpr float kDefaultMasterVolume = 0.865368f;
    static constexpr float kDefaultInputGain = 0.5f;
    // Normalised (-74 dB).
    static constexpr float kDefaultThreshold = 0.1f;
    // The root database's controller mode with which "Left Channel" starts on.
    static constexpr int32_t kLeftChannelControllerMode = 2;
    // Modes of modifyInputChannels.
    enum InputMode : int32_t { kNoInput = 0, kLeftInput = 1, kRightInput = 2, kBothInputs = 3 };

    InOutProcessorCompAU();
    ~InOutProcessorCompAU() override;

    Processor& processor() { return m_effect; }
    // Audio thread: the "VST3 Bypass" parameter is on (false before it exists).
    bool isVst3BypassOn() const;

    // Gives the stage the root link.
    void attach() override;
    // The base activation, then host automation on: the unit is fixed, its controls are not.
    void activate() override;
    ProcessFunction processFunction() override { return nullptr; }
    ControlFunction controlFunction() override { return &control; }
    void createParameters() override;
    void defineParameterDefaults() override;

    // Undo side: the binding's root database.
    OVN::VLTR::DB::Database* rootDatabase() override { return m_database; }

    // Selects the input channels (kNoInput .. kBothInputs) in one undoable edit; choosing the
    // current selection again switches both channels off.
    void modifyInputChannels(int32_t mode);

    // Display texts of the parameters (normalised value in, text out).
    static void inputGainText(float value, std::string& text, ParameterOwner* owner);
    static void thresholdText(float value, std::string& text, ParameterOwner* owner);
    static void masterVolumeText(float value, std::string& text, ParameterOwner* owner);

    static void control(void* effect);

private:
    using BoolSetAdaptor = EffectValueChangeAdaptor<Processor, BoolValueConverter>;
    using FloatSetAdaptor = EffectValueChangeAdaptor<Processor, IdentityValueConverter>;
    using BoolAdaptor = EffectValueChangeAdaptorDouble<Processor, BoolValueConverter>;
    using FloatAdaptor = EffectValueChangeAdaptorDouble<Processor, IdentityValueConverter>;
    using ThresholdAdaptor = EffectValueChangeAdaptorDouble<Processor, LinearValueConverter<float>>;
    using LampAdaptor = EffectGetValueAdaptor<Processor, IdentityValueConverter>;

    BoolSetAdaptor m_gateAdaptor;
    FloatAdaptor m_inputGainAdaptor;
    ThresholdAdaptor m_thresholdAdaptor;
    BoolSetAdaptor m_limiterAdaptor;
    FloatSetAdaptor m_masterAdaptor;
    BoolAdaptor m_leftChannelAdaptor;
    BoolAdaptor m_rightChannelAdaptor;
    BoolAdaptor m_learnAdaptor;
    LampAdaptor m_lampAdaptor;
    BoolSetAdaptor m_bypassAdaptor;
    Parameter<bool>* m_bypassParameter = nullptr;
};

} // namespace OVN::VLTR::COMP
