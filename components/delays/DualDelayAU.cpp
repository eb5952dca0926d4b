#include "components/delays/DualDelayAU.h"

#include "engine/comp/SignalRecord.h"
#include "engine/parameters/Parameter.h"
#include "engine/parameters/ParameterOwner.h"

#include <cstdio>

namespace OVN::VLTR::COMP {

namespace {

constexpr const char* kCrossFeedbackId = "c";

void formatted(std::string& text, const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    text = buffer;
}

void processEntry(void* effect, int32_t frames, const SignalRecord& record)
{
    if (record.buffers.empty())
        return;
    float* right = record.buffers.size() > 1 ? record.buffers[1] : nullptr;
    static_cast<OVN::DSP::DualDelay*>(effect)->process(record.buffers[0], right, frames);
}

void controlEntry(void* effect) { static_cast<OVN::DSP::DualDelay*>(effect)->updateSmoothing(); }

} // namespace

void DualDelayAU::createParameters()
{
    ComponentAudioBase::createParameters();
    auto onOff = &ComponentAudioBase::boolDisplayText;
    addBoolParameter(&m_sync, "Sync", "s", onOff, true, false)->addFlags(ParameterBase::binary);
    addBoolParameter(&m_preSync, "Sync Pre", "p", onOff, true, false)->addFlags(ParameterBase::binary);
    addFloatParameter(&m_timeLeft, "Time L", "tl", &timeText<Dsp::kSyncTimeLeft>, true, false);
    addFloatParameter(&m_timeRight, "Time R", "tr", &timeText<Dsp::kSyncTimeRight>, true, false);
    addFloatParameter(&m_levelLeft, "Level L", "ll", &percentText, true, false);
    addFloatParameter(&m_levelRight, "Level R", "lr", &percentText, true, false);
    addFloatParameter(&m_feedbackLeft, "Feedback L", "fl", &percentText, true, false);
    addFloatParameter(&m_feedbackRight, "Feedback R", "fr", &percentText, true, false);
    addFloatParameter(&m_preDelayLeft, "Predelay L", "pl", &timeText<Dsp::kSyncPreDelayLeft>, true, false);
    addFloatParameter(&m_preDelayRight, "Predelay R", "pr", &timeText<Dsp::kSyncPreDelayRight>, true, false);
    addFloatParameter(&m_crossFeedback, "X-FB", kCrossFeedbackId, &percentText, true, false);
    addFloatParameter(&m_width, "Stereo Width", "w", &widthText, true, false);
    addFloatParameter(&m_mix, "Mix", "m", &percentText, true, false);
    // A momentary button: never stored, no undo step, not modulated.
    addBoolParameter(&m_tap, "Tap Tempo", "tp", onOff, true, false)
        ->addFlags(ParameterBase::binary | ParameterBase::gate);
    findParameter("tp")->clearFlags(ParameterBase::auto_save | ParameterBase::modulatable | ParameterBase::undoable);
    addBoolParameter(&m_mute, "Mute", "mu", onOff, true, false)->addFlags(ParameterBase::binary);
}

void DualDelayAU::defineParameterDefaults() { findParameter(kCrossFeedbackId)->setDefault(0.0f); }

ProcessFunction DualDelayAU::processFunction() { return &processEntry; }

ControlFunction DualDelayAU::controlFunction() { return &controlEntry; }

void DualDelayAU::percentText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    formatted(text, "%4.1f %%", static_cast<double>(value) * 100.0);
}

void DualDelayAU::widthText(float value, std::string& text, ParameterOwner* /*owner*/)
{
    formatted(text, "%+1.2f", 2.0 * static_cast<double>(value) - 1.0);
}

template <int Unit>
void DualDelayAU::timeText(float value, std::string& text, ParameterOwner* owner)
{
    if (owner == nullptr)
        return;
    auto* dsp = static_cast<const Dsp*>(owner->parameterEffect());
    if (dsp == nullptr)
        return;
    const OVN::DSP::SyncHelper& sync = dsp->syncUnit(Unit);
    text = sync.isSyncEnabled() ? sync.formatValue(value) : sync.formatPeriodMs(value);
}

template void DualDelayAU::timeText<OVN::DSP::DualDelay::kSyncTimeLeft>(float, std::string&, ParameterOwner*);
template void DualDelayAU::timeText<OVN::DSP::DualDelay::kSyncTimeRight>(float, std::string&, ParameterOwner*);
template void DualDelayAU::timeText<OVN::DSP::DualDelay::kSyncPreDelayLeft>(float, std::string&, ParameterOwner*);
template void DualDelayAU::timeText<OVN::DSP::DualDelay::kSyncPreDelayRight>(float, std::string&, ParameterOwner*);

} // namespace OVN::VLTR::COMP
