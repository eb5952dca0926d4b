#include "cores/amps/VodivEver100Core.h"

#include "cores/amps/VodivEver100Weights.h"
#include "cores/framework/ValueTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ovn::sonbrix::dsp {

namespace {

std::string formatted(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

VodivEver100Core::VodivEver100Core() : ModulatableDSPCore(0, kTarget88200)
{
    m_clean.loadWeights(vodivever100::kCleanHead, vodivever100::kCleanCell);
    m_crunch.loadWeights(vodivever100::kCrunchHead, vodivever100::kCrunchCell);
    m_overdrive.loadWeights(vodivever100::kOverdriveHead, vodivever100::kOverdriveCell);
    m_power.loadWeights(vodivever100::kPowerHead, vodivever100::kPowerCell);

    m_inputHighPass.cutoff = 50.0f;
    m_overdriveShelf.frequency = 2000.0f;
    m_overdriveShelf.gain = 2.0f;
    m_overdriveShelf.setDamping(0.70710677f);
    m_postPreampHighPass.cutoff = 10.0f;
    m_outputHighPass.cutoff = 10.0f;
    m_preToneLowPass.cutoff = 14000.0f;
    m_brightShelf.frequency = 1300.0f;
    m_brightShelf.gain = 1.0f;
    m_brightShelf.setDamping(1.0f);
    m_brightShelf.compute();

    setChangeCallback(kChannel, [this] { onChannelChanged(); });
    setChangeCallback(kNormalMode, [this] { onChannelChanged(); });
    setChangeCallback(kBright, [this] { onBrightChanged(); });
    setChangeCallback(kNormalPreamp, [this] { onNormalPreampChanged(); });
    setChangeCallback(kOverdrivePreamp, [this] { onOverdrivePreampChanged(); });
    for (int32_t index : {kBass, kMiddle, kTreble, kMaster})
        setChangeCallback(index, [this] { onToneControlsChanged(); });
    setChangeCallback(kPresence, [this] { onPowerControlsChanged(); });
    setChangeCallback(kDepth, [this] { onPowerControlsChanged(); });
    m_smoothingTimeMs = kRampTimeMs;
}

bool VodivEver100Core::init()
{
    m_toneSmoother.clear();
    for (int lane = 0; lane < 4; ++lane)
        m_toneSmoother.setNow(lane, 0.5f);
    m_toneStack.setPots(ToneStackCircuit::bassTaper(0.5), ToneStackCircuit::middleTaper(0.5),
                        ToneStackCircuit::trebleTaper(0.5), ToneStackCircuit::masterTaper(0.5));
    m_toneStack.updateMatrices();
    return ModulatableDSPCore::init();
}

void VodivEver100Core::initCore()
{
    const float defaults[] = {1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::copy(std::begin(defaults), std::end(defaults), m_defaultValues.begin());
}

float VodivEver100Core::brightShelfGainFor(float bright)
{
    const float y = bright * 5.5f * -0.1660964f;
    const float n = std::nearbyint(y);
    const float f = y - n;
    return std::ldexp(1.0f + 0.7058824f * f + 0.23529412f * f * f, static_cast<int>(n));
}

float VodivEver100Core::outputLevelFor(double masterPot)
{
    const auto level = static_cast<float>(1.0 / std::sqrt(masterPot));
    return std::clamp(level, kMinimumOutputLevel, kMaximumOutputLevel);
}

// ---- callbacks ----

void VodivEver100Core::takeChannelSelection()
{
    m_overdriveSelected = getParameter(kChannel) >= 0.5f;
    m_crunchSelected = getParameter(kNormalMode) >= 0.5f;
}

void VodivEver100Core::onChannelChanged()
{
    if ((getParameter(kChannel) >= 0.5f) == m_overdriveSelected
        && (getParameter(kNormalMode) >= 0.5f) == m_crunchSelected)
        return;
    if (jumpOnSet()) {
        takeChannelSelection();
        return;
    }
    m_fade.fadeOut();
}

void VodivEver100Core::onBrightChanged()
{
    m_brightShelf.gain = brightShelfGainFor(m_values[kBright]);
    m_brightShelf.frequency = 1300.0f;
    m_brightShelf.compute();
    m_normalChannelGain = 1.0f / m_brightShelf.gain;
}

void VodivEver100Core::onNormalPreampChanged()
{
    const float v = m_values[kNormalPreamp];
    m_normalPreampGain = std::min(5.0f * v, 1.0f);
    m_clean.setConditioning(v);
    m_crunch.setConditioning(v);
}

void VodivEver100Core::onOverdrivePreampChanged()
{
    const float v = m_values[kOverdrivePreamp];
    m_overdriveGain = std::tanh(25.0f * v);
    m_overdrive.setConditioning(0, v);
}

void VodivEver100Core::applyTone(float bass, float middle, float treble, float master)
{
    m_toneStack.setPots(ToneStackCircuit::bassTaper(bass), ToneStackCircuit::middleTaper(middle),
                        ToneStackCircuit::trebleTaper(treble), ToneStackCircuit::masterTaper(master));
    m_toneStack.updateMatrices();
    m_outputLevel = outputLevelFor(m_toneStack.pot(3));
}

void VodivEver100Core::applyToneFromSmoother()
{
    applyTone(m_toneSmoother.current(kBassLane), m_toneSmoother.current(kMiddleLane),
              m_toneSmoother.current(kTrebleLane), m_toneSmoother.current(kMasterLane));
}

void VodivEver100Core::onToneControlsChanged()
{
    const float values[4] = {getParameter(kBass), getParameter(kMiddle), getParameter(kTreble), getParameter(kMaster)};
    if (jumpOnSet()) {
        for (int lane = 0; lane < 4; ++lane)
            m_toneSmoother.setNow(lane, values[lane]);
        applyTone(values[0], values[1], values[2], values[3]);
        return;
    }
    for (int lane = 0; lane < 4; ++lane)
        m_toneSmoother.setTarget(lane, values[lane]);
}

void VodivEver100Core::onPowerControlsChanged()
{
    m_power.setConditioning(0, m_values[kPresence]);
    m_power.setConditioning(1, m_values[kDepth]);
}

// ---- life cycle ----

void VodivEver100Core::updateParameters()
{
    ModulatableDSPCore::updateParameters();
    // A ramp that ends between two of the 32-sample updates would leave the tone stack short
    // of its final setting: it takes the final values when the ramp ends.
    if (m_toneSmoother.updateBlock() == ToneSmoother::kFinished)
        applyToneFromSmoother();
    if (m_fade.takeSwitch())
        takeChannelSelection();
}

void VodivEver100Core::resetParameters()
{
    ModulatableDSPCore::resetParameters();
    takeChannelSelection();
    m_fade.reset();
    for (int lane = 0; lane < 4; ++lane)
        m_toneSmoother.setNow(lane, m_toneSmoother.pending(lane));
    m_toneSmoother.jumpToTargets();
    applyToneFromSmoother();
}

void VodivEver100Core::reset()
{
    ModulatableDSPCore::reset();
    for (SvfPassFilter* f : {&m_inputHighPass, &m_postPreampHighPass, &m_outputHighPass, &m_preToneLowPass})
        f->clear();
    m_overdriveShelf.clear();
    m_brightShelf.clear();
    m_clean.clearState();
    m_crunch.clearState();
    m_overdrive.clearState();
    m_power.clearState();
    m_toneStack.reset();
    if (internalRate() != 1.0f) {
        // Networks and filters settle on silence, so that silence in gives silence out.
        float silence[kRestFrames] = {};
        float* channels[2] = {silence, silence};
        processCore(channels, channels, kRestFrames);
    }
}

bool VodivEver100Core::prepareCore(float rate, float /*factor*/, int32_t internalBlock)
{
    m_fade.prepare(rate);
    m_toneSmoother.setLength(ToneSmoother::lengthInBlocks(kToneRampSeconds, rate, internalBlock), internalBlock);

    const float piOverRate = SvfPassFilter::kPi / rate;
    m_overdriveShelf.piOverRate = piOverRate;
    m_overdriveShelf.compute();
    for (SvfPassFilter* f : {&m_postPreampHighPass, &m_outputHighPass, &m_preToneLowPass, &m_inputHighPass})
        f->prepare(rate);
    m_toneStack.setSamplePeriod(1.0 / static_cast<double>(rate));
    m_toneStack.reset();
    m_brightShelf.piOverRate = piOverRate;
    m_brightShelf.compute();
    return true;
}

// ---- processing ----

void VodivEver100Core::processCore(const float* const* inputs, float* const* outputs, int32_t frames)
{
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t i = 0; i < frames; ++i) {
        advanceSmoothing();
        const float g = m_fade.next();

        float x = m_inputHighPass.run((in0[i] + in1[i]) * g * kInputScale);
        if (m_toneSmoother.isRamping()) {
            m_toneSmoother.advanceSample();
            if (i % kToneUpdateInterval == 0)
                applyToneFromSmoother();
        }

        float t;
        if (m_overdriveSelected) {
            const float u = x * kOverdriveInputGain;
            m_overdriveShelf.run(u);
            t = m_overdrive.process(m_overdriveShelf.shelved(u) * (m_overdriveGain * 0.5f));
        } else {
            m_brightShelf.run(x);
            const float w = m_brightShelf.shelved(x) * m_normalChannelGain;
            if (m_crunchSelected)
                t = m_crunch.process(w * kCrunchInputGain) * kCrunchOutputGain;
            else
                t = m_clean.process(w * kCleanInputGain) * kCleanOutputGain;
            t *= m_normalPreampGain * kNormalOutputGain;
        }
        m_postPreampHighPass.run(t);
        m_preToneLowPass.run(m_postPreampHighPass.hp);
        const double toned = m_toneStack.process(static_cast<double>(m_preToneLowPass.lp));
        const float p = m_power.process(static_cast<float>(toned));
        const float out = g * m_outputHighPass.run(p * kPowerOutputGain) * m_outputLevel;
        out0[i] = out;
        out1[i] = out;
    }
}

// ---- display ----

std::string VodivEver100Core::formatValue(int32_t index, float value) const
{
    switch (index) {
    case kChannel:
        return formatChoice(value, "Overdrive", "Normal");
    case kNormalMode:
        return formatChoice(value, "Crunch", "Clean");
    case kBright:
        return formatChoice(value, "On", "Off");
    default:
        return formatted("%2.2f", 10.0 * static_cast<double>(value));
    }
}

} // namespace ovn::sonbrix::dsp
