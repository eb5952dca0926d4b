#include "components/dynamics/NoiseReduction.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {

// The level follower falls by 60 dB in 50 ms; the gate opens within 1 ms.
constexpr float kEnvelopeFallSeconds = 0.05f;
constexpr float kAttackSeconds = 0.001f;
// Release: per-sample factor 1 - 10^((60 - 80 x) / 20) / rate.
constexpr float kReleaseOffsetDecibels = 60.0f;
constexpr float kReleaseSpanDecibels = 80.0f;
// The hiss filter is a one-pole low pass at 2 kHz, blended in as the gate closes.
constexpr float kHissCutoffHz = 2000.0f;
constexpr float kTwoPi = 6.2831853f;

} // namespace

void NoiseReduction::setThreshold(float t)
{
    m_threshold.store(std::clamp(t, 0.0f, 1.0f), std::memory_order_relaxed);
}

void NoiseReduction::learnThreshold()
{
    m_learnRequest.store(true, std::memory_order_release);
}

bool NoiseReduction::isLearning() const
{
    return m_learning.load(std::memory_order_relaxed) || m_learnRequest.load(std::memory_order_relaxed);
}

void NoiseReduction::setParamRelease(float value)
{
    m_releaseParam.store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
    m_settingsChanged.store(true, std::memory_order_release);
}

void NoiseReduction::setParamHissFilter(float value)
{
    m_hissParam.store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
    m_settingsChanged.store(true, std::memory_order_release);
}

bool NoiseReduction::init()
{
    m_envelope = 0.0f;
    m_gain = 1.0f;
    m_hissLeft = m_hissRight = 0.0f;
    m_learning.store(false, std::memory_order_relaxed);
    m_learnRequest.store(false, std::memory_order_relaxed);
    m_learnedReport.store(false, std::memory_order_relaxed);
    m_resetPending.store(false, std::memory_order_relaxed);
    m_gainReading.store(1.0f, std::memory_order_relaxed);
    return true;
}

void NoiseReduction::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_rate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    m_block = std::max(blockSize, 1);
    m_envelopeFall = std::pow(10.0f, -3.0f / (kEnvelopeFallSeconds * m_rate));
    m_attackStep = 1.0f / std::max(1.0f, kAttackSeconds * m_rate);
    m_hissCoefficient = 1.0f - std::exp(-kTwoPi * kHissCutoffHz / m_rate);
    m_learnLength = std::max(1, static_cast<int32_t>(std::lround(kLearnSeconds * m_rate / static_cast<float>(m_block))));
    m_settingsChanged.store(true, std::memory_order_relaxed);
    applyPending();
}

void NoiseReduction::resetEffect()
{
    m_resetPending.store(true, std::memory_order_release);
}

void NoiseReduction::applyPending() noexcept
{
    if (m_settingsChanged.exchange(false, std::memory_order_acq_rel)) {
        const float x = m_releaseParam.load(std::memory_order_relaxed);
        m_releaseFactor =
            std::max(0.0f, 1.0f - std::pow(10.0f, (kReleaseOffsetDecibels - kReleaseSpanDecibels * x) / 20.0f) / m_rate);
        m_hissAmount = m_hissParam.load(std::memory_order_relaxed);
    }
    if (m_resetPending.exchange(false, std::memory_order_acq_rel)) {
        m_envelope = 0.0f;
        m_gain = 1.0f;
        m_hissLeft = m_hissRight = 0.0f;
    }
    if (m_learnRequest.exchange(false, std::memory_order_acq_rel)) {
        m_learnedLevel = 0.0f;
        m_learnBlocksLeft = m_learnLength;
        m_learning.store(true, std::memory_order_relaxed);
    }
    const float t = m_threshold.load(std::memory_order_relaxed);
    if (t != m_appliedThreshold) {
        m_appliedThreshold = t;
        m_thresholdLevel = std::pow(10.0f, (kThresholdRangeDecibels * t + kThresholdFloorDecibels) / 20.0f);
    }
}

void NoiseReduction::process(float* left, float* right, int32_t n, float shareStart, float shareStep) noexcept
{
    applyPending();
    if (!left || !right)
        return;
    const bool learning = m_learning.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i) {
        const float xl = left[i];
        const float xr = right[i];
        const float peak = std::max(std::fabs(xl), std::fabs(xr));
        if (learning) {
            const float level = kLearnHeadroom * peak;
            if (level > m_learnedLevel) {
                m_learnedLevel = level;
                const float t = std::clamp((20.0f * std::log10(level) - kThresholdFloorDecibels) / kThresholdRangeDecibels,
                                           0.0f, 1.0f);
                m_threshold.store(t, std::memory_order_relaxed);
                m_appliedThreshold = t;
                m_thresholdLevel = std::pow(10.0f, (kThresholdRangeDecibels * t + kThresholdFloorDecibels) / 20.0f);
                m_learnedReport.store(true, std::memory_order_release);
            }
        }
        m_envelope = std::max(peak, m_envelope * m_envelopeFall);
        if (m_envelope > m_thresholdLevel)
            m_gain = std::min(1.0f, m_gain + m_attackStep);
        else
            m_gain *= m_releaseFactor;
        // The hiss filter runs always so that it holds the signal's state when it is blended in.
        m_hissLeft += m_hissCoefficient * (xl - m_hissLeft);
        m_hissRight += m_hissCoefficient * (xr - m_hissRight);
        const float closing = m_hissAmount * (1.0f - m_gain);
        const float gatedLeft = m_gain * (xl + closing * (m_hissLeft - xl));
        const float gatedRight = m_gain * (xr + closing * (m_hissRight - xr));
        const float share = shareStart + shareStep * static_cast<float>(i);
        left[i] = share * gatedLeft + (1.0f - share) * xl;
        right[i] = share * gatedRight + (1.0f - share) * xr;
    }
    m_gainReading.store(m_gain, std::memory_order_relaxed);
}

void NoiseReduction::control() noexcept
{
    applyPending();
    if (m_learning.load(std::memory_order_relaxed) && --m_learnBlocksLeft <= 0)
        m_learning.store(false, std::memory_order_relaxed);
}

} // namespace OVN::DSP
