#include "components/dynamics/NoiseGateAU.h"

#include "components/dynamics/EffectDisplayText.h"
#include "engine/comp/SignalRecord.h"
#include "engine/parameters/Parameter.h"

namespace OVN::VLTR::COMP {

namespace Text = EffectDisplayText;

NoiseGateAU::NoiseGateAU()
    : m_threshold(&Dsp::setThreshold, &Dsp::getThreshold, {0.0f, 1.0f}, 0.0f),
      m_hold(&Dsp::setParamHold),
      m_attack(&Dsp::setParamAttack),
      m_release(&Dsp::setParamRelease),
      m_learn(&Dsp::learnThreshold, &Dsp::getLearnButtonState, {}, false),
      m_gateLamp(&Dsp::displayGateLamp)
{
}

// The parameters hold the adaptors without owning them: they go before the adaptors.
NoiseGateAU::~NoiseGateAU() { m_parameters.clear(); }

void NoiseGateAU::createParameters()
{
    using F = ParameterBase::Flag;
    ComponentAudioBase::createParameters();
    addFloatParameter(&m_threshold, "Threshold", "T", &thresholdText, true, false);
    addFloatParameter(&m_hold, "Hold", "H", &holdText, true, false);
    addFloatParameter(&m_attack, "Attack", "A", &attackText, true, false);
    addFloatParameter(&m_release, "Release", "R", &releaseText, true, false);
    Parameter<bool>* learn = addBoolParameter(&m_learn, "Learn", "L", &Text::onOff, true, false);
    learn->addFlags(F::binary | F::meta_param);
    learn->clearFlags(F::auto_save | F::automatable);
    Parameter<float>* lamp = addFloatParameter(&m_gateLamp, "Gate", "G", &Text::onOff, true, false);
    lamp->addFlags(F::binary);
    lamp->clearFlags(F::auto_save | F::automatable);
}

void NoiseGateAU::process(void* effect, int32_t frames, const SignalRecord& record)
{
    auto* gate = static_cast<Dsp*>(effect);
    if (!gate->isRunning() || record.buffers.size() < 2)
        return;
    gate->process(frames, record.buffers.data());
}

void NoiseGateAU::control(void* effect) { static_cast<Dsp*>(effect)->control(); }

void NoiseGateAU::thresholdText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%+5.1fdB", 60.0 * normalized - 63.0);
}

void NoiseGateAU::holdText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%.2g s", Dsp::holdSecondsOf(normalized));
}

void NoiseGateAU::attackText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%5.1fms", Dsp::attackSecondsOf(normalized) * 1000.0);
}

void NoiseGateAU::releaseText(float normalized, std::string& text, ParameterOwner* /*owner*/)
{
    Text::print(text, "%.2g s", Dsp::releaseSecondsOf(normalized));
}

} // namespace OVN::VLTR::COMP
