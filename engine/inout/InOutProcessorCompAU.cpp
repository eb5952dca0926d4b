#include "engine/inout/InOutProcessorCompAU.h"

#include "engine/database/Database.h"
#include "engine/parameters/Parameter.h"
#include "sound/undo/UndoTransactionScope.h"

#include <cmath>
#include <cstdio>
#include <tuple>

namespace OVN::VLTR::COMP {

using Processor = OVN::VLTR::AUDIO::InOutProcessor;

namespace {

constexpr float kSilentGain = 0.00001f;

void decibelText(float decibels, std::string& text)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+5.1fdB", static_cast<double>(decibels));
    text = buffer;
}

} // namespace

InOutProcessorCompAU::InOutProcessorCompAU()
    : m_gateAdaptor(&Processor::setGate, {}, false),
      m_inputGainAdaptor(&Processor::setAmp, &Processor::getAmp, {}, 0.0f),
      m_thresholdAdaptor(&Processor::setThreshold, &Processor::getThreshold, {0.0f, kThresholdRange}, 0.0f),
      m_limiterAdaptor(&Processor::setLimiterOnOff, {}, false),
      m_masterAdaptor(&Processor::setMasterAmp, {}, 0.0f),
      m_leftChannelAdaptor(&Processor::setLeftChannelOn, &Processor::isLeftChannelOn, {}, false),
      m_rightChannelAdaptor(&Processor::setRightChannelOn, &Processor::isRightChannelOn, {}, false),
      m_learnAdaptor(&Processor::learnThreshold, &Processor::getLearnButtonState, {}, false),
      m_lampAdaptor(&Processor::displayGateLamp),
      m_bypassAdaptor(&Processor::setVst3Bypass, {}, false)
{
}

// The parameters hold the adaptors without owning them: they go with the base, before the
// embedded adaptors.
InOutProcessorCompAU::~InOutProcessorCompAU()
{
    m_parameters.clear();
}

bool InOutProcessorCompAU::isVst3BypassOn() const
{
    return m_bypassParameter != nullptr && m_bypassParameter->value();
}

void InOutProcessorCompAU::attach()
{
    adopt(static_cast<OVN::VLTR::DB::DatabaseOwner*>(&m_effect));
}

void InOutProcessorCompAU::activate()
{
    ComponentAudio<Processor>::activate();
    setEnableAutomation(true);
}

void InOutProcessorCompAU::control(void* effect)
{
    static_cast<Processor*>(effect)->control();
}

void InOutProcessorCompAU::createParameters()
{
    ComponentAudioBase::createParameters();
    using F = ParameterBase::Flag;

    addFloatParameter(&m_inputGainAdaptor, "Input Gain", "A", &inputGainText, true, false)->clearFlags(F::modulatable);

    Parameter<bool>* gate = addBoolParameter(&m_gateAdaptor, "Gate On/Off", "G", &boolDisplayText, true, false);
    gate->addFlags(F::binary);
    gate->clearFlags(F::modulatable);

    addFloatParameter(&m_thresholdAdaptor, "Gate Threshold", "T", &thresholdText, true, false)
        ->clearFlags(F::modulatable);

    addFloatParameter(&m_masterAdaptor, "Master Volume", "MV", &masterVolumeText, true, false)
        ->clearFlags(F::modulatable);

    Parameter<bool>* limiter = addBoolParameter(&m_limiterAdaptor, "Limiter On/Off", "L", &boolDisplayText, true, false);
    limiter->addFlags(F::binary);
    limiter->clearFlags(F::modulatable);

    for (auto [adaptor, name, id] : {std::tuple{&m_leftChannelAdaptor, "Left Channel", "LC"},
                                     std::tuple{&m_rightChannelAdaptor, "Right Channel", "RC"}}) {
        Parameter<bool>* channel = addBoolParameter(adaptor, name, id, &boolDisplayText, true, false);
        channel->addFlags(F::binary | F::meta_param);
        channel->clearFlags(F::automatable);
    }

    addFloatParameter(&m_lampAdaptor, "Lamp", "Lmp", &boolDisplayText, true, false)
        ->clearFlags(F::auto_save | F::automatable);

    Parameter<bool>* learn = addBoolParameter(&m_learnAdaptor, "Learn", "Lrn", &boolDisplayText, true, false);
    learn->addFlags(F::binary | F::meta_param);
    learn->clearFlags(F::auto_save | F::automatable | F::modulatable);

    m_bypassParameter = addBoolParameter(&m_bypassAdaptor, "VST3 Bypass", "VBP", &boolDisplayText, true, false);
    m_bypassParameter->addFlags(F::binary | F::host_bypass);
}

void InOutProcessorCompAU::defineParameterDefaults()
{
    auto setDefault = [this](const char* id, auto value) {
        if (ParameterBase* parameter = findParameter(id))
            parameter->setDefault(value);
    };
    setDefault("G", true);
    setDefault("A", kDefaultInputGain);
    // The threshold parameter holds the stage's value; its default is given normalised.
    setDefault("T", m_thresholdAdaptor.fromNormalized(kDefaultThreshold));
    setDefault("VBP", false);
    setDefault("MV", kDefaultMasterVolume);
    if (m_database != nullptr && m_database->channelSetting() == kLeftChannelControllerMode)
        setDefault("LC", true);
}

void InOutProcessorCompAU::modifyInputChannels(int32_t mode)
{
    ParameterBase* left = findParameter("LC");
    ParameterBase* right = findParameter("RC");
    if (left == nullptr || right == nullptr)
        return;
    OVN::PM::UndoTransactionScope transaction(this, "Modify Input Channels");
    bool leftOn = false;
    bool rightOn = false;
    left->getValue(leftOn);
    right->getValue(rightOn);
    const int32_t current = (leftOn && rightOn) ? kBothInputs : leftOn ? kLeftInput : rightOn ? kRightInput : kNoInput;
    left->beginEdit();
    right->beginEdit();
    if (mode == current) {
        // Choosing the active selection again deselects it.
        left->setValue(false);
        right->setValue(false);
    } else {
        left->setValue(mode == kLeftInput || mode == kBothInputs);
        right->setValue(mode == kRightInput || mode == kBothInputs);
    }
    left->endEdit();
    right->endEdit();
}

void InOutProcessorCompAU::inputGainText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    decibelText(40.0f * value - 20.0f, text);
}

void InOutProcessorCompAU::thresholdText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    decibelText(60.0f * value - 80.0f, text);
}

void InOutProcessorCompAU::masterVolumeText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    const float gain = Processor::masterGain(value);
    if (gain < kSilentGain)
        text = "-Inf dB";
    else
        decibelText(20.0f * std::log10(gain), text);
}

} // namespace OVN::VLTR::COMP
