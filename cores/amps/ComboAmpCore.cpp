#include "cores/amps/ComboAmpCore.h"

#include "cores/amps/ComboAmpWeights.h"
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

float triangle(float p) { return 1.0f - std::fabs(2.0f - 4.0f * p); }

} // namespace

// ---- vibrato ----

ComboAmpCore::Vibrato::Vibrato()
    : m_sections{
          {0.15295772f, 0.0f, -0.15295772f, 1.0f, -1.2489841f, 0.3071965f},
          {0.26890075f, -0.3891304f, 0.14077523f, 1.0f, -1.2489841f, 0.3071965f},
          {0.05570433f, 0.0f, -0.05570433f, 1.0f, -1.7577429f, 0.7622719f},
          {0.36559817f, -0.68284f, 0.3188403f, 1.0f, -1.7577429f, 0.7622719f},
      },
      m_waveform(&triangle)
{
}

float ComboAmpCore::Vibrato::process(float x)
{
    const float y1a = m_sections[0].run(x);
    const float y1b = m_sections[1].run(-x);
    const float y2a = m_sections[2].run(x);
    const float y2b = m_sections[3].run(-x);
    float p = m_phase;
    if (p >= 1.0f)
        p -= 1.0f;
    const float m = m_waveform(p);
    m_phase += m_increment;
    if (m_phase > 1.0f)
        m_phase -= 1.0f;
    if (m_phase < 0.0f)
        m_phase += 1.0f;
    const float f = 0.5f * std::tanh(2.0f * m) + 0.5f;
    return 2.82f * (f * (y1a + y1b) + (1.0f - f) * (y2a + y2b));
}

void ComboAmpCore::Vibrato::clear()
{
    m_phase = m_startPhase;
    for (Section& s : m_sections)
        s.s1 = s.s2 = 0.0f;
}

void ComboAmpCore::Vibrato::setRate(float hz, float internalRate)
{
    // A rate outside 0 ... the internal rate keeps the previous one.
    if (!(hz >= 0.0f && hz <= internalRate))
        return;
    m_rateHz = hz;
    m_increment = hz / internalRate;
}

// ---- construction and parameters ----

ComboAmpCore::ComboAmpCore() : ModulatableDSPCore(0, kTarget88200)
{
    m_inputStage.loadWeights(combo_amp::kInputStageHead, combo_amp::kInputStageCell);
    m_outputStage.loadWeights(combo_amp::kOutputStageHead, combo_amp::kOutputStageCell);
    m_inputHighPass.cutoff = kInputHighPassHz;
    m_outputHighPass.cutoff = kOutputHighPassHz;

    // Free: 2 + 5 knob Hz; synced: a note value from 1/32 to 2/1.
    m_tremolo.setSampleRate(1.0);
    m_tremolo.setRanges(1.0 / 24.0, 2.0, 80.0, 7.0);
    m_tremolo.setSyncRange(13, 31);
    m_tremolo.setValueCurve(OVN::DSP::SyncHelper::kLinear, 2.0);

    setChangeCallback(kVolume, [this] { onVolumeChanged(); });
    setChangeCallback(kCut, [this] { onCutChanged(); });
    setChangeCallback(kBrillianceFrequency, [this] { onBrillianceFrequencyChanged(); });
    for (int32_t index : {kDepth, kVibratoSpeed, kTremoloSpeed})
        setChangeCallback(index, [this] { onModulationChanged(); });
    m_smoothingTimeMs = kRampTimeMs;
}

void ComboAmpCore::initCore()
{
    m_defaultValues[kVolume] = 0.5f;
    m_defaultValues[kCut] = 0.5f;
    m_defaultValues[kBrilliance] = 0.0f;
    m_defaultValues[kBrillianceFrequency] = 1.0f;
    m_defaultValues[kVibratoSpeed] = 0.5f;
    m_defaultValues[kTremoloSpeed] = 0.5f;
    m_defaultValues[kEffectSelector] = 0.0f;
    m_defaultValues[kTempoSync] = 0.0f;
    // Depth keeps the zero of construction.
}

float ComboAmpCore::driveGainFor(float volume)
{
    const float g = 1.485f * std::tanh(2.5f * volume - 2.83f) + 1.474f;
    return g > 0.0f ? std::min(g, 1.0f) : 0.0f;
}

float ComboAmpCore::outputGainFor(float volume)
{
    if (volume == 0.0f)
        return 0.0f;
    return volume < 0.5f ? 2.0f - 4.0f * volume * volume : 1.0f;
}

int32_t ComboAmpCore::modeFor(float selector)
{
    const float scaled = std::trunc(3.0f * selector);
    if (!(scaled > 0.0f))
        return kTremolo;
    return scaled >= 2.0f ? kVibrato : static_cast<int32_t>(scaled);
}

void ComboAmpCore::onVolumeChanged()
{
    const float v = m_values[kVolume];
    m_driveGain = driveGainFor(v);
    m_outputGain = outputGainFor(v);
}

void ComboAmpCore::onCutChanged() { m_outputStage.setConditioning(m_values[kCut]); }

void ComboAmpCore::onBrillianceFrequencyChanged()
{
    m_brightResistance = kBrightPotResistor * (4.0 - 3.0 * static_cast<double>(m_values[kBrillianceFrequency]));
    updateBrightCoefficients();
}

void ComboAmpCore::updateBrightCoefficients()
{
    const double a1 = 1.0 / (2.0 * m_brightRate * m_brightResistance * kBrightCapacitor);
    const double a2 = 1.0 / (2.0 * m_brightRate * kBrightShuntResistor * kBrightShuntCapacitor);
    m_brightPole = (1.0 - a1) / (1.0 + a1);
    m_brightZero = (1.0 - a2) / (1.0 + a2);
}

void ComboAmpCore::clearBrightState()
{
    m_brightX1 = 0.0;
    m_brightY1 = 0.0;
}

void ComboAmpCore::onModulationChanged()
{
    m_vibrato.setRate(5.0f + 4.0f * m_values[kVibratoSpeed], internalRate());
    m_tremoloDry = 1.0f - m_values[kDepth];
    m_tremolo.setNormalizedValue(m_values[kTremoloSpeed]);
}

double ComboAmpCore::getTremoloSpeedNormalized() const { return m_tremolo.getValue(OVN::DSP::SyncHelper::kKnob); }

void ComboAmpCore::setTempo(double bpm) { m_tremolo.setTempo(bpm); }

void ComboAmpCore::setSongPosition(double quarterNotes, bool playing)
{
    if (m_tremolo.isSyncEnabled())
        m_tremolo.setPhaseFromSongPosition(quarterNotes, playing);
}

void ComboAmpCore::setParameter(int32_t index, float value)
{
    ModulatableDSPCore::setParameter(index, value);
    if (index == kTempoSync) {
        m_tremolo.setSyncEnabled(getParameter(kTempoSync) >= 0.5f);
    } else if (index == kEffectSelector || index == kBrilliance) {
        if (jumpOnSet())
            applySwitch();
        else
            m_switchRequest.store(true, std::memory_order_release);
    }
}

// ---- de-clicked switches ----

void ComboAmpCore::applyMode(int32_t mode)
{
    m_effectMode.store(mode, std::memory_order_relaxed);
    m_tremolo.setPhase(0.0);
    m_vibrato.clear();
}

void ComboAmpCore::applyBrilliance(bool on)
{
    if (on == brillianceActive())
        return;
    m_brillianceActive.store(on, std::memory_order_relaxed);
    clearBrightState();
}

void ComboAmpCore::applySwitch()
{
    const int32_t mode = modeFor(getParameter(kEffectSelector));
    if (mode != effectMode())
        applyMode(mode);
    applyBrilliance(getParameter(kBrilliance) >= 0.5f);
}

void ComboAmpCore::startFade() { m_fade.fadeOut(); }

// Audio thread: a requested change of the selector or the bright switch. Between tremolo and
// off at zero depth nothing can be heard, so that switch is made at once; any other fades.
void ComboAmpCore::evaluateSwitch()
{
    const int32_t mode = modeFor(getParameter(kEffectSelector));
    const int32_t current = effectMode();
    bool fade = false;
    if (mode != current) {
        if (m_values[kDepth] == 0.0f && mode != kVibrato && current != kVibrato)
            applySwitch();
        else
            fade = true;
    }
    if ((getParameter(kBrilliance) >= 0.5f) != brillianceActive())
        fade = true;
    if (fade)
        startFade();
}

void ComboAmpCore::updateParameters()
{
    ModulatableDSPCore::updateParameters();
    if (m_fade.takeSwitch())
        applySwitch();
}

void ComboAmpCore::resetParameters()
{
    ModulatableDSPCore::resetParameters();
    m_switchRequest.store(false, std::memory_order_relaxed);
    applySwitch();
    m_fade.reset();
}

// ---- rest state ----

// Both networks run on silence until their states stand still; the states they reach are
// where silence leaves them, for this tone-cut setting.
void ComboAmpCore::computeRestState()
{
    m_restCut = m_values[kCut];
    m_outputStage.setConditioning(m_restCut);
    m_inputStage.clearState();
    m_outputStage.clearState();
    for (int i = 0; i < kRestStateSteps; ++i) {
        m_inputStage.process(0.0f);
        m_outputStage.process(0.0f);
    }
    std::copy(m_inputStage.state(), m_inputStage.state() + RecurrentModel1x8::kUnits, m_restInputState);
    std::copy(m_outputStage.state(), m_outputStage.state() + kOutputStageUnits, m_restOutputState);
    ++m_restComputations;
}

// The networks at rest and the high-passes charged to their resting outputs: silence in gives
// silence out from the first sample, without the networks' offsets ringing through the filters.
void ComboAmpCore::settleToRestState()
{
    if (m_restCut != m_values[kCut])
        computeRestState();
    std::copy(m_restInputState, m_restInputState + RecurrentModel1x8::kUnits, m_inputStage.state());
    const float y0 = m_inputStage.process(0.0f);
    std::copy(m_restOutputState, m_restOutputState + kOutputStageUnits, m_outputStage.state());
    const float z0 = m_outputStage.process(0.0f);
    m_inputHighPass.clear();
    m_inputHighPass.s2 = kInputStageGain * y0;
    m_outputHighPass.clear();
    m_outputHighPass.s2 = kOutputStageGain * z0;
}

void ComboAmpCore::reset()
{
    ModulatableDSPCore::reset();
    m_inputStage.clearState();
    m_outputStage.clearState();
    m_inputHighPass.clear();
    m_outputHighPass.clear();
    clearBrightState();
    m_tremolo.setPhase(0.0);
    m_vibrato.clear();
    settleToRestState();
}

bool ComboAmpCore::prepareCore(float rate, float /*factor*/, int32_t /*internalBlock*/)
{
    m_fade.prepare(rate);
    computeRestState();
    settleToRestState();
    m_inputHighPass.prepare(rate);
    m_outputHighPass.prepare(rate);
    m_brightRate = rate;
    updateBrightCoefficients();
    clearBrightState();
    m_tremolo.setSampleRate(rate);
    if (rate > 0.0f) {
        m_vibrato.setInverseRate(1.0f / rate);
        // From the knob, not the stored rate: a speed set before the first preparation (at the
        // placeholder rate of 1 Hz, where every vibrato rate is out of range) was not taken.
        m_vibrato.setRate(5.0f + 4.0f * m_values[kVibratoSpeed], rate);
    }
    return true;
}

// ---- processing ----

void ComboAmpCore::processCore(const float* const* inputs, float* const* outputs, int32_t frames)
{
    if (m_switchRequest.load(std::memory_order_relaxed) && m_switchRequest.exchange(false, std::memory_order_acquire))
        evaluateSwitch();
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t i = 0; i < frames; ++i) {
        advanceSmoothing();
        const float g = m_fade.next();

        float x = (in0[i] + in1[i]) * kInputScale;
        x = m_inputHighPass.run(m_inputStage.process(x) * kInputStageGain);
        if (m_brillianceActive.load(std::memory_order_relaxed)) {
            const double xd = x;
            double y = m_brightPole * m_brightY1 + xd - m_brightZero * m_brightX1;
            if (std::fabs(y) < static_cast<double>(kTinyState))
                y = 0.0;
            m_brightX1 = xd;
            m_brightY1 = y;
            x = static_cast<float>(y);
        }
        const int32_t mode = m_effectMode.load(std::memory_order_relaxed);
        if (mode == kTremolo) {
            const auto p = static_cast<float>(m_tremolo.advance());
            const float u = 0.5f * p + 0.5f;
            const float w = 1.0f - std::fabs(2.0f - 4.0f * u);
            const float m = 0.5f * std::tanh(2.0f * w) + 0.5f;
            x *= (1.0f - m_tremoloDry) * m + m_tremoloDry;
        } else if (mode == kVibrato) {
            x = m_vibrato.process(x);
        }
        const float y = m_outputStage.process(x * kDriveScale * m_driveGain);
        const float out = g * m_outputGain * m_outputHighPass.run(y * kOutputStageGain);
        out0[i] = out;
        out1[i] = out;
    }
}

// ---- display ----

std::string ComboAmpCore::formatValue(int32_t index, float value) const
{
    const double v = value;
    switch (index) {
    case kVolume:
    case kCut:
    case kDepth:
        return formatted("%2.2f", 10.0 * v);
    case kBrilliance:
    case kTempoSync:
        return formatChoice(value, "On", "Off");
    case kBrillianceFrequency:
        return formatted("%3.0f Hz", 1.0 / (3141592.7410125732 * (4.0 - 3.0 * v) * kBrightCapacitor));
    case kVibratoSpeed:
        return formatFrequency(5.0f + 4.0f * value);
    case kTremoloSpeed:
        return m_tremolo.formatValue(value);
    case kEffectSelector: {
        static const char* const kNames[] = {"Tremolo", "Off", "Vibrato"};
        return kNames[modeFor(value)];
    }
    default:
        return formatted("%2.2f", v);
    }
}

} // namespace ovn::sonbrix::dsp
