#include "components/dynamics/dsp/NoiseGate.h"

#include "dsp/Exp2TableReadings.h"

#include <algorithm>

namespace OVN::DSP {

namespace {

int32_t roundHalfUp(float v) { return static_cast<int32_t>(v + 0.5f); }

// Counters count down to -1 (nothing running) and stay there.
void countDown(int32_t& counter)
{
    if (counter >= 0)
        --counter;
}

} // namespace

float NoiseGate::thresholdOf(float x) { return decibelsToGain(120.0f * x - 120.0f); }
float NoiseGate::holdSecondsOf(float x) { return decibelsToGain(49.542423f * x - 20.0f); }
float NoiseGate::attackSecondsOf(float x) { return decibelsToGain(80.0f * x - 80.0f); }
float NoiseGate::releaseSecondsOf(float x) { return decibelsToGain(80.0f * x) * 0.001f; }

bool NoiseGate::init()
{
    m_holdBlocks.store(-1, std::memory_order_relaxed);
    m_invAttack.store(1.0f, std::memory_order_relaxed);
    m_threshold.store(0.0f, std::memory_order_relaxed);
    m_learning.store(false, std::memory_order_relaxed);
    m_thresholdLearned.store(false, std::memory_order_relaxed);
    m_learnCountdown = -1;
    m_learnLength = 0;
    for (auto* value : {&m_attackValue, &m_releaseValue, &m_holdValue, &m_thresholdValue})
        value->store(0.0f, std::memory_order_relaxed);
    m_requests.store(0, std::memory_order_relaxed);
    return true;
}

void NoiseGate::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    const int32_t block = std::max(blockSize, 1);
    m_blocksPerSecond.store(sampleRate / static_cast<float>(block), std::memory_order_relaxed);
    m_learnLength = roundHalfUp(kLearnSeconds * sampleRate / static_cast<float>(block));
    if (switchState() == kOn)
        updateAttack();
    updateHold();
    m_holdCounter = m_holdBlocks.load(std::memory_order_relaxed);
    updateRelease();
    if (m_state == kReleasing)
        m_mul = m_releaseFactor.load(std::memory_order_relaxed);
}

void NoiseGate::resetEffect()
{
    m_mul = 1.0f;
    m_add = 0.0f;
    m_state = kReleasing;
    m_previousDifference = -1.0f;
    m_holdCounter = 0;
    m_attackCount = -1;
    m_gain = 1.0f;
    m_gainReading.store(1.0f, std::memory_order_relaxed);
    m_switchOffPending.store(false, std::memory_order_relaxed);
}

void NoiseGate::updateAttack()
{
    const int32_t samples = roundHalfUp(attackSecondsOf(m_attackValue.load(std::memory_order_relaxed)) * sampleRate());
    m_invAttack.store(samples > 0 ? 1.0f / static_cast<float>(samples) : 1.0f, std::memory_order_relaxed);
    m_attackSamples.store(samples, std::memory_order_relaxed);
}

void NoiseGate::updateHold()
{
    const float blocks = holdSecondsOf(m_holdValue.load(std::memory_order_relaxed))
                         * m_blocksPerSecond.load(std::memory_order_relaxed);
    m_holdBlocks.store(std::max(1, roundHalfUp(blocks)), std::memory_order_relaxed);
}

void NoiseGate::updateRelease()
{
    const float factor =
        1.0f - decibelsToGain(60.0f - 80.0f * m_releaseValue.load(std::memory_order_relaxed)) / sampleRate();
    m_releaseFactor.store(std::max(0.0f, factor), std::memory_order_relaxed);
}

void NoiseGate::setParamThreshold(float x)
{
    m_thresholdValue.store(x, std::memory_order_relaxed);
    m_threshold.store(thresholdOf(x), std::memory_order_relaxed);
    m_learning.store(false, std::memory_order_relaxed);
    m_thresholdLearned.store(false, std::memory_order_relaxed);
}

void NoiseGate::setParamHold(float x)
{
    m_holdValue.store(x, std::memory_order_relaxed);
    updateHold();
    post(kReloadHold);
}

void NoiseGate::setParamAttack(float x)
{
    m_attackValue.store(x, std::memory_order_relaxed);
    if (switchState() == kOn)
        updateAttack();
}

void NoiseGate::setParamRelease(float x)
{
    m_releaseValue.store(x, std::memory_order_relaxed);
    updateRelease();
    post(kApplyRelease);
}

void NoiseGate::learn()
{
    m_thresholdLearned.store(false, std::memory_order_relaxed);
    m_threshold.store(kLowestThreshold, std::memory_order_relaxed);
    m_learning.store(true, std::memory_order_relaxed);
    post(kStartLearn);
}

float NoiseGate::gateLamp() const
{
    const float gain = m_gainReading.load(std::memory_order_relaxed);
    return isRunning() && gain < 1.0f ? 1.0f - gain : 0.0f;
}

void NoiseGate::switchOn(bool /*fade*/)
{
    m_switchOffPending.store(false, std::memory_order_relaxed);
    m_threshold.store(thresholdOf(m_thresholdValue.load(std::memory_order_relaxed)), std::memory_order_relaxed);
    m_learning.store(false, std::memory_order_relaxed);
    m_thresholdLearned.store(false, std::memory_order_relaxed);
    updateAttack();
}

void NoiseGate::switchOffEffect(bool fade)
{
    m_learning.store(false, std::memory_order_relaxed);
    m_switchOffPending.store(true, std::memory_order_relaxed);
    post(kCancelHold);
    // Almost any signal opens the gate, which completes the switch-off.
    m_threshold.store(kLowestThreshold, std::memory_order_relaxed);
    const int32_t samples = fade ? roundHalfUp(kSwitchOffAttackSeconds * sampleRate()) : 0;
    m_invAttack.store(samples > 0 ? 1.0f / static_cast<float>(samples) : 1.0f, std::memory_order_relaxed);
    m_attackSamples.store(samples, std::memory_order_relaxed);
}

void NoiseGate::takeRequests() noexcept
{
    if (m_requests.load(std::memory_order_relaxed) == 0)
        return;
    const uint32_t requests = m_requests.exchange(0, std::memory_order_acq_rel);
    if ((requests & kReloadHold) != 0 && m_holdCounter >= 0)
        m_holdCounter = m_holdBlocks.load(std::memory_order_relaxed);
    if ((requests & kCancelHold) != 0)
        m_holdCounter = -1;
    if ((requests & kStartLearn) != 0 && m_learning.load(std::memory_order_relaxed)) {
        m_learnCountdown = m_learnLength;
        m_holdCounter = -1;
        m_state = kReleasing;
        m_mul = m_releaseFactor.load(std::memory_order_relaxed);
        m_add = kReleaseOffset;
        m_previousDifference = -1.0f;
        m_attackCount = -1;
    } else if ((requests & kApplyRelease) != 0 && m_state == kReleasing) {
        m_mul = m_releaseFactor.load(std::memory_order_relaxed);
    }
}

void NoiseGate::process(int32_t frames, float* const* channels) noexcept
{
    takeRequests();
    float* left = channels[0];
    float* right = channels[1];
    const bool learning = m_learning.load(std::memory_order_relaxed);
    const float blockThreshold = m_threshold.load(std::memory_order_relaxed);
    float threshold = blockThreshold;
    const float invAttack = m_invAttack.load(std::memory_order_relaxed);
    const int32_t attackSamples = m_attackSamples.load(std::memory_order_relaxed);
    float gain = m_gain;
    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        const float energy = l * l + r * r;
        const float difference = energy - threshold;
        if (m_previousDifference * difference < 0.0f) {
            if (difference > 0.0f) {
                if (learning) {
                    threshold = 2.0f * energy;
                } else {
                    if (m_state == kReleasing) {
                        m_state = kAttacking;
                        m_attackCount = attackSamples;
                        m_mul = 1.0f;
                        m_add = (1.0f - gain) * invAttack;
                    }
                    m_holdCounter = -1;
                }
            } else {
                m_holdCounter = m_holdBlocks.load(std::memory_order_relaxed);
            }
        }
        m_previousDifference = difference;
        if (m_attackCount == 0 && m_state == kAttacking) {
            m_state = kOpen;
            m_mul = 1.0f;
            m_add = 0.0f;
            gain = 1.0f;
        } else {
            gain = gain * m_mul + m_add;
        }
        countDown(m_attackCount);
        left[i] = gain * l;
        right[i] = gain * r;
    }
    // A threshold set meanwhile (which ends the learn) wins over the learned one.
    float expected = blockThreshold;
    if (learning && threshold != blockThreshold)
        m_threshold.compare_exchange_strong(expected, threshold, std::memory_order_relaxed);
    m_gain = gain;
    m_gainReading.store(gain, std::memory_order_relaxed);
}

void NoiseGate::control() noexcept
{
    takeRequests();
    if (m_holdCounter == 0) {
        m_state = kReleasing;
        m_mul = m_releaseFactor.load(std::memory_order_relaxed);
        m_add = kReleaseOffset;
        m_attackCount = -1;
    }
    countDown(m_holdCounter);
    if (m_learnCountdown == 0) {
        m_learning.store(false, std::memory_order_relaxed);
        m_thresholdLearned.store(true, std::memory_order_release);
    }
    countDown(m_learnCountdown);
    if (m_switchOffPending.load(std::memory_order_relaxed) && m_state == kOpen && m_attackCount < 0) {
        endFadeOut();
        m_switchOffPending.store(false, std::memory_order_relaxed);
    }
}

} // namespace OVN::DSP
