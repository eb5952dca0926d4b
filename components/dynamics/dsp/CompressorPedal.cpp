#include "components/dynamics/dsp/CompressorPedal.h"

#include "dsp/Exp2TableReadings.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {
constexpr float kThresholdScale = 17.18162f;
constexpr float kDenormalGuard = 1e-12f;
} // namespace

float CompressorPedal::thresholdGainOf(float x) { return decibelsToGain(20.0f - 40.0f * x) * kThresholdScale; }

float CompressorPedal::coefficientOf(float pitch) const
{
    return std::min(1.0f, noteToFrequency(pitch) * m_rateFactor.load(std::memory_order_relaxed));
}

bool CompressorPedal::init()
{
    m_ramp.clear();
    m_rateFactor.store(1.0f, std::memory_order_relaxed);
    for (auto* field : {&m_attackValue, &m_releaseValue, &m_sustainGain, &m_outputGain, &m_thresholdGain, &m_attackCoef,
                        &m_releaseCoef})
        field->store(0.0f, std::memory_order_relaxed);
    m_sideChain.store(false, std::memory_order_relaxed);
    m_attackRestored.store(true, std::memory_order_relaxed);
    m_gainReduction = 0.0f;
    m_gainReductionReading.store(0.0f, std::memory_order_relaxed);
    return true;
}

void CompressorPedal::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_ramp.prepare(sampleRate, blockSize);
    m_rateFactor.store(kTwoPi / sampleRate, std::memory_order_relaxed);
    m_attackCoef.store(coefficientOf(attackPitchOf(m_attackValue.load(std::memory_order_relaxed))),
                       std::memory_order_relaxed);
    m_releaseCoef.store(coefficientOf(releasePitchOf(m_releaseValue.load(std::memory_order_relaxed))),
                        std::memory_order_relaxed);
    if (switchState() == kOn && m_attackRestored.load(std::memory_order_relaxed)) {
        m_ramp.setTarget(kAttack, m_attackCoef.load(std::memory_order_relaxed));
        m_ramp.markPending();
    }
}

void CompressorPedal::resetEffect()
{
    m_gainReduction = 0.0f;
    m_gainReductionReading.store(0.0f, std::memory_order_relaxed);
}

void CompressorPedal::updateGainLanes()
{
    const float sustain = m_sustainGain.load(std::memory_order_relaxed);
    const float detector = m_thresholdGain.load(std::memory_order_relaxed) * sustain;
    m_ramp.setTarget(kDetectorLeft, detector);
    m_ramp.setTarget(kDetectorRight, detector);
    m_ramp.markPending();
    const int32_t state = switchState();
    if (state == kOn) {
        const float output = sustain * m_outputGain.load(std::memory_order_relaxed);
        m_ramp.setTarget(kOutputLeft, output);
        m_ramp.setTarget(kOutputRight, output);
    } else if (state == kOff) {
        // The next switch-on starts from these settings without a ramp.
        m_ramp.requestJump();
    }
}

void CompressorPedal::setParamVolume(float x)
{
    m_outputGain.store(outputGainOf(x), std::memory_order_relaxed);
    updateGainLanes();
}

void CompressorPedal::setParamSustain(float x)
{
    m_sustainGain.store(sustainGainOf(x), std::memory_order_relaxed);
    updateGainLanes();
}

void CompressorPedal::setParamThreshold(float x)
{
    m_thresholdGain.store(thresholdGainOf(x), std::memory_order_relaxed);
    updateGainLanes();
}

void CompressorPedal::setParamAttack(float x)
{
    m_attackValue.store(x, std::memory_order_relaxed);
    const float coefficient = coefficientOf(attackPitchOf(x));
    m_attackCoef.store(coefficient, std::memory_order_relaxed);
    if (switchState() == kOn && m_attackRestored.load(std::memory_order_relaxed)) {
        m_ramp.setTarget(kAttack, coefficient);
        m_ramp.markPending();
    }
}

void CompressorPedal::setParamRelease(float x)
{
    m_releaseValue.store(x, std::memory_order_relaxed);
    m_releaseCoef.store(coefficientOf(releasePitchOf(x)), std::memory_order_relaxed);
}

void CompressorPedal::setParamSideChain(bool on) { m_sideChain.store(on, std::memory_order_relaxed); }

float CompressorPedal::getGainMeter() const
{
    return isRunning() ? 1.0f - m_gainReductionReading.load(std::memory_order_relaxed) : 1.0f;
}

void CompressorPedal::switchOn(bool fade)
{
    m_ramp.setTarget(kAttack, coefficientOf(kFastestAttackPitch));
    m_ramp.requestJump(LaneRamp<8>::laneBit(kAttack));
    m_attackRestored.store(false, std::memory_order_relaxed);
    m_ramp.setTarget(kWet, 1.0f);
    const float sustain = m_sustainGain.load(std::memory_order_relaxed);
    const float detector = m_thresholdGain.load(std::memory_order_relaxed) * sustain;
    const float output = sustain * m_outputGain.load(std::memory_order_relaxed);
    m_ramp.setTarget(kDetectorLeft, detector);
    m_ramp.setTarget(kDetectorRight, detector);
    m_ramp.setTarget(kOutputLeft, output);
    m_ramp.setTarget(kOutputRight, output);
    m_ramp.markPending();
    if (!fade)
        m_ramp.requestJump();
}

void CompressorPedal::switchOffEffect(bool fade)
{
    m_ramp.setTarget(kWet, 0.0f);
    m_ramp.setTarget(kOutputLeft, 1.0f);
    m_ramp.setTarget(kOutputRight, 1.0f);
    m_ramp.markPending();
    if (!fade)
        m_ramp.requestJump();
}

void CompressorPedal::process(int32_t frames, float* const* channels) noexcept
{
    m_ramp.applyJumps();
    float* left = channels[0];
    float* right = channels[1];
    const float* sideLeft = channels[2];
    const float* sideRight = channels[3];
    const bool sideChain = m_sideChain.load(std::memory_order_relaxed);
    const float releaseCoef = m_releaseCoef.load(std::memory_order_relaxed);
    const float* lane = m_ramp.current;
    float g = m_gainReduction;
    for (int32_t i = 0; i < frames; ++i) {
        m_ramp.advance();
        const float l = left[i];
        const float r = right[i];
        const float pass = 1.0f - g;
        float detectLeft = l * lane[kDetectorLeft] * pass;
        float detectRight = r * lane[kDetectorRight] * pass;
        const float outLeft = l * lane[kOutputLeft] * pass;
        const float outRight = r * lane[kOutputRight] * pass;
        if (sideChain) {
            detectLeft = sideLeft != nullptr ? sideLeft[i] * lane[kDetectorLeft] : 0.0f;
            detectRight = sideRight != nullptr ? sideRight[i] * lane[kDetectorRight] : 0.0f;
        }
        const float t = std::clamp(std::max(std::fabs(detectLeft), std::fabs(detectRight)) - kKnee, 0.0f, 1.0f);
        const float target = t * t;
        const float k = g < target ? lane[kAttack] : releaseCoef;
        g = g + (target - g) * k + kDenormalGuard;
        const float wet = lane[kWet];
        left[i] = l + wet * (outLeft - l);
        right[i] = r + wet * (outRight - r);
    }
    m_gainReduction = g;
    m_gainReductionReading.store(g, std::memory_order_relaxed);
}

void CompressorPedal::control() noexcept
{
    const int32_t entryState = m_ramp.state();
    const bool ended = m_ramp.update();
    if (ended && switchState() == kSwitchingOff)
        endFadeOut();
    // A one-block ramp ends in the call after the one that started it, still in its first
    // state: it counts like a ramp that ran.
    if (!m_attackRestored.load(std::memory_order_relaxed) && ended
        && (entryState == LaneRamp<8>::kTargetsChanged || entryState == LaneRamp<8>::kStarted
            || entryState == LaneRamp<8>::kRamping)) {
        // The fade-in ran with the fastest attack; now move over to the user's attack.
        m_ramp.setTarget(kAttack, m_attackCoef.load(std::memory_order_relaxed));
        m_ramp.markPending();
        m_attackRestored.store(true, std::memory_order_relaxed);
    }
}

} // namespace OVN::DSP
