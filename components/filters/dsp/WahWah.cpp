#include "components/filters/dsp/WahWah.h"

#include "dsp/Exp2Table.h"

#include <algorithm>

namespace OVN::DSP {

namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Parameter ranges: notes of the frequency ends, resonance, level in dB, dry level in dB.
constexpr float kPitchSpan = 50.0f;
constexpr float kPitchMinBase = 50.0f;
constexpr float kPitchMaxBase = 70.0f;
constexpr float kResonanceSpan = 0.35f;
constexpr float kResonanceBase = 0.6f;
constexpr float kLevelSpanDb = 10.0f;
constexpr float kDrySpanDb = 60.0f;
// The dry curve starts at -60 dB = 0.001 and is stretched back to 1 at 0 dB.
constexpr float kDryFloor = 0.001f;
constexpr float kDryStretch = 1.001001f;

} // namespace

float WahWah::dryLevel(float x)
{
    return (Exp2Table::dbToGain(kDrySpanDb * x - kDrySpanDb) - kDryFloor) * kDryStretch;
}

void WahWah::commit()
{
    m_ramp.markChanged();
    if (!isRunning())
        m_ramp.jumpAll();
}

void WahWah::updateFrequency()
{
    const float note = pedalCurve(m_pitchMin.load(kRelaxed), m_pitchBend.load(kRelaxed), m_pitchMax.load(kRelaxed),
                                  m_pedal.load(kRelaxed));
    const float g = m_w.load(kRelaxed) * Exp2Table::noteToHz(note);
    m_ramp.setTarget(kFrequencyLane, std::clamp(g, 0.0f, m_limit.load(kRelaxed)));
}

void WahWah::updateResonance()
{
    const float r = pedalCurve(m_resMin.load(kRelaxed), m_resBend.load(kRelaxed), m_resMax.load(kRelaxed),
                               m_pedal.load(kRelaxed));
    const float limit = frequencyLimit(r);
    m_limit.store(limit, kRelaxed);
    m_ramp.setTarget(kDampingLane, 2.0f - 2.0f * r);
    // A lower resonance may lower the frequency; it never raises it.
    if (m_ramp.target(kFrequencyLane) > limit)
        m_ramp.setTarget(kFrequencyLane, limit);
}

void WahWah::updateLevel()
{
    const float level = pedalCurve(m_levelMin.load(kRelaxed), m_levelBend.load(kRelaxed), m_levelMax.load(kRelaxed),
                                   m_pedal.load(kRelaxed));
    m_levelGain.store(Exp2Table::dbToGain(level), kRelaxed);
    updateWeights();
}

void WahWah::updateWeights()
{
    const float gain = m_levelGain.load(kRelaxed);
    m_ramp.setTarget(kHighPassLane, gain * m_highPassWeight.load(kRelaxed));
    m_ramp.setTarget(kBandLane, gain * m_bandWeight.load(kRelaxed));
}

void WahWah::setParamPedal(float value)
{
    m_pedal.store(value, kRelaxed);
    updateFrequency();
    updateResonance();
    updateLevel();
    commit();
}

void WahWah::setParamLpBpHp(float value)
{
    const float mode = 2.0f * value;
    m_mode.store(mode, kRelaxed);
    m_highPassWeight.store(mode > 1.0f ? mode - 1.0f : 0.0f, kRelaxed);
    m_bandWeight.store(std::min(mode, 1.0f), kRelaxed);
    updateWeights();
    commit();
}

void WahWah::setParamDry(float value)
{
    m_dry.store(value, kRelaxed);
    // Off or fading out: kept for the next switch-on.
    if (switchState() != kOn)
        return;
    m_ramp.setTarget(kDryLane, 2.0f * dryLevel(value));
    commit();
}

void WahWah::setParamPitchMin(float value)
{
    m_pitchMin.store(kPitchSpan * value + kPitchMinBase, kRelaxed);
    updateFrequency();
    commit();
}

void WahWah::setParamPitchMid(float value)
{
    m_pitchBend.store(value - 0.5f, kRelaxed);
    updateFrequency();
    commit();
}

void WahWah::setParamPitchMax(float value)
{
    m_pitchMax.store(kPitchSpan * value + kPitchMaxBase, kRelaxed);
    updateFrequency();
    commit();
}

void WahWah::setParamResMin(float value)
{
    m_resMin.store(kResonanceSpan * value + kResonanceBase, kRelaxed);
    updateResonance();
    commit();
}

void WahWah::setParamResMid(float value)
{
    m_resBend.store(value - 0.5f, kRelaxed);
    updateResonance();
    commit();
}

void WahWah::setParamResMax(float value)
{
    m_resMax.store(kResonanceSpan * value + kResonanceBase, kRelaxed);
    updateResonance();
    commit();
}

void WahWah::setParamLvlMin(float value)
{
    m_levelMin.store(kLevelSpanDb * value, kRelaxed);
    updateLevel();
    commit();
}

void WahWah::setParamLvlMid(float value)
{
    m_levelBend.store(value - 0.5f, kRelaxed);
    updateLevel();
    commit();
}

void WahWah::setParamLvlMax(float value)
{
    m_levelMax.store(kLevelSpanDb * value, kRelaxed);
    updateLevel();
    commit();
}

bool WahWah::init()
{
    m_ramp.clear();
    // The channel's own voicing until the parameters are pushed.
    m_pedal.store(0.65f, kRelaxed);
    m_mode.store(0.86f, kRelaxed);
    m_pitchMin.store(76.0f, kRelaxed);
    m_pitchBend.store(-0.04f, kRelaxed);
    m_pitchMax.store(97.5f, kRelaxed);
    m_resMin.store(0.91f, kRelaxed);
    m_resBend.store(0.44f, kRelaxed);
    m_resMax.store(0.825f, kRelaxed);
    m_levelMin.store(6.4f, kRelaxed);
    m_levelBend.store(-0.5f, kRelaxed);
    m_levelMax.store(10.0f, kRelaxed);
    m_dry.store(0.0f, kRelaxed);
    m_highPassWeight.store(0.0f, kRelaxed);
    m_bandWeight.store(0.86f, kRelaxed);
    // The frequency follows at prepare, once the frequency scale is known.
    updateResonance();
    updateLevel();
    if (switchState() == kOn)
        m_ramp.setTarget(kDryLane, 2.0f * dryLevel(m_dry.load(kRelaxed)));
    commit();
    return true;
}

void WahWah::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_ramp.setLength(CoefficientRamp<8>::lengthInBlocks(sampleRate, blockSize), blockSize);
    m_w.store(kOnePoleScale / sampleRate, kRelaxed);
    updateFrequency();
    commit();
}

void WahWah::resetEffect()
{
    m_band = 0.0f;
    m_low = 0.0f;
}

void WahWah::switchOn(bool fade)
{
    m_ramp.setTarget(kWetLane, kWetGain);
    if (switchState() == kOn)
        m_ramp.setTarget(kDryLane, 2.0f * dryLevel(m_dry.load(kRelaxed)));
    m_ramp.markChanged();
    if (!fade)
        m_ramp.jumpAll();
}

void WahWah::switchOffEffect(bool fade)
{
    m_ramp.setTarget(kDryLane, 1.0f);
    m_ramp.setTarget(kWetLane, 0.0f);
    m_ramp.markChanged();
    if (!fade)
        m_ramp.jumpAll();
}

void WahWah::updateSmoothing()
{
    if (m_ramp.update())
        endFadeOut();
}

void WahWah::process(const float* const* in, float* const* out, int32_t frames)
{
    if (frames <= 0)
        return;
    float lane[8];
    float increment[8];
    m_ramp.loadLanes(lane, increment);
    float band = m_band;
    float low = m_low;
    const float* in0 = in[0];
    const float* in1 = in[1];
    float* out0 = out[0];
    float* out1 = out[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float x = 0.5f * (in0[i] + in1[i]);
        for (int l = 0; l < 8; ++l)
            lane[l] += increment[l];
        const float g = lane[kFrequencyLane];
        // High-pass value; the input enters scaled by the damping, so the band output has
        // unity gain at the centre frequency.
        const float high = lane[kDampingLane] * (x - band) - low;
        band += g * high;
        low += g * band + kDenormalGuard;
        const float highMix = band + lane[kHighPassLane] * (high - band);
        const float mixed = low + lane[kBandLane] * (highMix - low);
        const float y = lane[kWetLane] * mixed + lane[kDryLane] * x;
        out0[i] = y;
        out1[i] = y;
    }
    m_band = band;
    m_low = low;
    m_ramp.storeCurrent(lane);
}

} // namespace OVN::DSP
