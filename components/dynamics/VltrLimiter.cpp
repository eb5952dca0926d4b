#include "components/dynamics/VltrLimiter.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {

// The ceiling setting spans -40 .. +40 dB.
constexpr float kLimitRangeDecibels = 80.0f;
constexpr float kLimitFloorDecibels = -40.0f;
// Hold: 0.1 ms at 0 up to 30 ms at 1 (a 49.5 dB span of times), at least one block.
constexpr float kHoldSpanDecibels = 49.542423f;
constexpr float kHoldFloorDecibels = -20.0f;
constexpr float kHoldUnitSeconds = 0.001f;
// Release: the gain recovers 60 dB in 10 ms at 0 up to 1 s at 1.
constexpr float kRecoveryDecibels = 60.0f;
constexpr float kReleaseShortestSeconds = 0.01f;
constexpr float kReleaseSpanDecades = 2.0f;

float decibelsToGain(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

} // namespace

void VltrLimiter::setParamLimit(float value)
{
    m_limitParam.store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
    m_settingsChanged.store(true, std::memory_order_release);
}

void VltrLimiter::setParamHold(float value)
{
    m_holdParam.store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
    m_settingsChanged.store(true, std::memory_order_release);
}

void VltrLimiter::setParamRelease(float value)
{
    m_releaseParam.store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
    m_settingsChanged.store(true, std::memory_order_release);
}

bool VltrLimiter::init()
{
    m_ramp = {1.0f, 1.0f, 0.0f, 0.0f};
    m_rampTarget = m_ramp;
    m_rampStep.fill(0.0f);
    m_rampCountdown = 0;
    m_limitGain = 1.0f;
    m_holdCounter = 0;
    m_releaseFactor = 1.0f;
    m_switchRequest.store(kNone, std::memory_order_relaxed);
    m_resetPending.store(false, std::memory_order_relaxed);
    m_settingsChanged.store(true, std::memory_order_relaxed);
    return true;
}

void VltrLimiter::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_rate = sampleRate > 0.0f ? sampleRate : 44100.0f;
    m_block = std::max(blockSize, 1);
    m_rampLength = std::max(1, static_cast<int32_t>(std::floor(kRampSeconds * m_rate / m_block + 0.5f)));
    m_rampIncrement = 1.0f / static_cast<float>(m_block * m_rampLength);
    m_settingsChanged.store(true, std::memory_order_relaxed);
    updateSettings();
}

void VltrLimiter::resetEffect()
{
    m_resetPending.store(true, std::memory_order_release);
}

void VltrLimiter::switchOn(bool fade)
{
    m_switchRequest.store(fade ? kOnFade : kOnNow, std::memory_order_release);
}

void VltrLimiter::switchOffEffect(bool fade)
{
    m_switchRequest.store(fade ? kOffFade : kOffNow, std::memory_order_release);
}

void VltrLimiter::updateSettings() noexcept
{
    if (!m_settingsChanged.exchange(false, std::memory_order_acq_rel))
        return;
    const float limit = m_limitParam.load(std::memory_order_relaxed);
    m_ceiling = decibelsToGain(kLimitRangeDecibels * limit + kLimitFloorDecibels);
    m_trigger = kTriggerShare * m_ceiling;
    const float holdSeconds =
        kHoldUnitSeconds * decibelsToGain(kHoldSpanDecibels * m_holdParam.load(std::memory_order_relaxed) + kHoldFloorDecibels);
    m_holdLength = std::max(1, static_cast<int32_t>(std::lround(holdSeconds * m_rate / static_cast<float>(m_block))));
    const float releaseSeconds =
        kReleaseShortestSeconds * std::pow(10.0f, kReleaseSpanDecades * m_releaseParam.load(std::memory_order_relaxed));
    m_releaseValue = decibelsToGain(kRecoveryDecibels / (releaseSeconds * m_rate));
}

void VltrLimiter::startRamp(bool jump) noexcept
{
    m_rampCountdown = 0;
    bool anyStep = false;
    for (size_t lane = 0; lane < 4; ++lane) {
        const float step = (m_rampTarget[lane] - m_ramp[lane]) * m_rampIncrement;
        if (jump || step * step < kSnapSquared) {
            m_ramp[lane] = m_rampTarget[lane];
            m_rampStep[lane] = 0.0f;
        } else {
            m_rampStep[lane] = step;
            anyStep = true;
        }
    }
    if (anyStep)
        m_rampCountdown = m_rampLength;
    else if (switchState() == kSwitchingOff)
        endFadeOut();
}

bool VltrLimiter::applyPending() noexcept
{
    updateSettings();
    if (m_resetPending.exchange(false, std::memory_order_acq_rel)) {
        m_holdCounter = 0;
        m_limitGain = 1.0f;
        m_releaseFactor = 1.0f;
    }
    const int32_t request = m_switchRequest.exchange(kNone, std::memory_order_acq_rel);
    if (request == kNone)
        return false;
    const bool on = request == kOnFade || request == kOnNow;
    const bool jump = request == kOnNow || request == kOffNow;
    m_rampTarget[kLeftVolume] = on ? m_volumeGain : 1.0f;
    m_rampTarget[kRightVolume] = on ? m_volumeGain : 1.0f;
    m_rampTarget[kMix] = on ? 1.0f : 0.0f;
    if (!on && jump)
        m_holdCounter = 0;
    startRamp(jump);
    return true;
}

void VltrLimiter::process(float* left, float* right, int32_t n) noexcept
{
    applyPending();
    if (!left || !right)
        return;
    for (int32_t i = 0; i < n; ++i) {
        for (size_t lane = 0; lane < 4; ++lane)
            m_ramp[lane] += m_rampStep[lane];
        const float xl = left[i];
        const float xr = right[i];
        const float vl = xl * m_ramp[kLeftVolume];
        const float vr = xr * m_ramp[kRightVolume];
        float yl = vl * m_limitGain;
        float yr = vr * m_limitGain;
        const float p = std::max(std::fabs(yl), std::fabs(yr));
        if (p > m_trigger) {
            if (p > m_ceiling) {
                m_limitGain = std::max(kMinimumGain, m_limitGain * m_ceiling / p);
                yl = vl * m_limitGain;
                yr = vr * m_limitGain;
            }
            m_holdCounter = m_holdLength;
            m_releaseFactor = 1.0f;
        } else {
            m_limitGain = std::min(1.0f, m_limitGain * m_releaseFactor);
        }
        left[i] = xl + m_ramp[kMix] * (yl - xl);
        right[i] = xr + m_ramp[kMix] * (yr - xr);
    }
    m_limitGainReading.store(m_limitGain, std::memory_order_relaxed);
}

void VltrLimiter::control() noexcept
{
    // A ramp that starts in this pass runs its full length from the next block on.
    if (!applyPending() && m_rampCountdown > 0 && --m_rampCountdown == 0) {
        m_ramp = m_rampTarget;
        m_rampStep.fill(0.0f);
        if (switchState() == kSwitchingOff)
            endFadeOut();
    }
    if (m_holdCounter > 0 && --m_holdCounter == 0)
        m_releaseFactor = m_releaseValue;
    m_limitGainReading.store(m_limitGain, std::memory_order_relaxed);
}

} // namespace OVN::DSP
