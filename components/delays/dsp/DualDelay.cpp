#include "components/delays/dsp/DualDelay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace OVN::DSP {

namespace {

constexpr std::size_t kBufferAlignment = 16;
constexpr int32_t kLanesPerFrame = 4;

// Reads one lane of the frame ring at `delay` samples behind the write index, interpolating
// linearly between the two frames around the read position.
inline float readLine(const float* buffer, int32_t lane, float delay, int32_t writeIndex, int32_t length) noexcept
{
    double p = static_cast<double>(writeIndex) - static_cast<double>(delay);
    if (p >= length)
        p -= length;
    if (p < 0.0)
        p += length;
    p = std::clamp(p, 0.0, static_cast<double>(length - 1));
    const auto i = static_cast<int32_t>(p);
    const auto f = static_cast<float>(p - i);
    // The frame after i is the newer one: the pair brackets the exact fractional delay. At a
    // delay of 0 it is never weighted (f = 0), so the frame written this sample is read as is.
    const int32_t j = i + 1 == length ? 0 : i + 1;
    const float a = buffer[kLanesPerFrame * i + lane];
    const float b = buffer[kLanesPerFrame * j + lane];
    return a + (b - a) * f;
}

} // namespace

DualDelay::DualDelay()
{
    // The knob sets a period: from the longest time's rate up to 1 ms (times), respectively
    // from the longest time down to 0 (predelays).
    const double slowest = 1.0 / (kMaxDelayMs * 0.001);
    for (int32_t unit : {kSyncTimeLeft, kSyncTimeRight}) {
        SyncHelper& sync = m_sync[static_cast<size_t>(unit)];
        sync.setInverted(true);
        sync.setRange(slowest, 1000.0);
        sync.setValueCurve(SyncHelper::kReciprocalPower, 2.0);
        sync.setSyncRange(kFirstSyncIndex, kLastSyncIndex);
    }
    for (int32_t unit : {kSyncPreDelayLeft, kSyncPreDelayRight}) {
        SyncHelper& sync = m_sync[static_cast<size_t>(unit)];
        sync.setInverted(true);
        sync.setRange(slowest, FLT_MAX);
        sync.setValueCurve(SyncHelper::kReciprocal, 1.0);
        sync.setSyncRange(kFirstSyncIndex, kLastSyncIndex);
    }
}

DualDelay::~DualDelay() { freeBuffer(); }

// ---- life cycle ----

bool DualDelay::init()
{
    for (int32_t lane = 0; lane < kLaneCount; ++lane) {
        m_current[lane] = 0.0f;
        m_increment[lane] = 0.0f;
        m_target[lane] = 0.0f;
        m_rampTarget[lane] = 0.0f;
    }
    m_changed.store(false, std::memory_order_relaxed);
    m_requests.store(0, std::memory_order_relaxed);
    m_ramping = false;
    m_remainingBlocks = 0;
    m_rampLength = 1;
    m_rampReciprocal = 1.0f;
    m_rampState.store(kRampIdle, std::memory_order_relaxed);
    return true;
}

void DualDelay::release() { freeBuffer(); }

void DualDelay::freeBuffer()
{
    if (m_buffer != nullptr)
        ::operator delete(m_buffer, std::align_val_t{kBufferAlignment});
    m_buffer = nullptr;
    m_lineLength = 0;
}

void DualDelay::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    const int32_t block = std::max(blockSize, 1);
    m_rampLength = std::max(1, static_cast<int32_t>(kRampSeconds * sampleRate / static_cast<float>(block) + 0.5f));
    m_rampReciprocal = 1.0f / static_cast<float>(block * m_rampLength);
    for (SyncHelper& sync : m_sync)
        sync.setSampleRate(sampleRate);

    freeBuffer();
    const float frames = static_cast<float>(m_maxDelayMs) * 0.001f * sampleRate + 2.0f;
    const int32_t length = std::isfinite(frames) && frames >= 2.0f ? static_cast<int32_t>(frames) : 2;
    m_buffer = static_cast<float*>(::operator new(sizeof(float) * kLanesPerFrame * static_cast<std::size_t>(length),
                                                  std::align_val_t{kBufferAlignment}));
    m_lineLength = length;
    updateDelayTargets();
}

void DualDelay::resetEffect()
{
    if (m_buffer != nullptr)
        std::memset(m_buffer, 0, sizeof(float) * kLanesPerFrame * static_cast<std::size_t>(m_lineLength));
    for (float& y : m_lastOutput)
        y = 0.0f;
    m_writeIndex = 0;
    updateDelayTargets();
}

void DualDelay::switchOn(bool fade)
{
    updateMixTargets();
    // The lines are filled again from silence: the input fades in over one ramp.
    post(fade ? kRequestInputZero : (kRequestJump | kRequestInputZero));
    markChanged();
}

void DualDelay::switchOffEffect(bool fade)
{
    setTarget(kWet, 0.0f);
    setTarget(kDry, 1.0f);
    markChanged();
    if (!fade)
        post(kRequestJump);
}

// ---- time information ----

void DualDelay::setTempo(double beatsPerMinute)
{
    std::unique_lock lock(m_syncLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_pendingTempo.store(beatsPerMinute, std::memory_order_relaxed);
        post(kRequestTempo);
        return;
    }
    for (SyncHelper& sync : m_sync)
        sync.setTempo(beatsPerMinute);
    updateDelayTargets();
}

// ---- setters ----

void DualDelay::setTarget(int32_t lane, float value)
{
    std::atomic_ref<float>(m_target[lane]).store(value, std::memory_order_relaxed);
}

float DualDelay::target(int32_t lane) const
{
    return std::atomic_ref<float>(const_cast<float&>(m_target[lane])).load(std::memory_order_relaxed);
}

void DualDelay::post(uint32_t request) { m_requests.fetch_or(request, std::memory_order_release); }

void DualDelay::markChanged()
{
    m_rampState.store(kRampPending, std::memory_order_relaxed);
    m_changed.store(true, std::memory_order_release);
    // No ramp runs while the effect is off: the lanes take the new targets at once.
    if (switchState() == kOff)
        post(kRequestJump);
}

void DualDelay::setParamLevelLeft(float value)
{
    m_levelLeft.store(value, std::memory_order_relaxed);
    setTarget(kLevelLeft, value);
    markChanged();
}

void DualDelay::setParamLevelRight(float value)
{
    m_levelRight.store(value, std::memory_order_relaxed);
    setTarget(kLevelRight, value);
    markChanged();
}

void DualDelay::setParamWidth(float value)
{
    m_width.store(value, std::memory_order_relaxed);
    setTarget(kWidth, value);
    setTarget(kWidthInverse, 1.0f - value);
    markChanged();
}

void DualDelay::setParamMix(float value)
{
    m_mix.store(value, std::memory_order_relaxed);
    updateMixTargets();
    markChanged();
}

void DualDelay::updateMixTargets()
{
    const float mix = m_mix.load(std::memory_order_relaxed);
    if (mix <= 0.5f) {
        setTarget(kWet, 2.0f * mix);
        setTarget(kDry, 1.0f);
    } else {
        setTarget(kWet, 1.0f);
        setTarget(kDry, 2.0f * (1.0f - mix));
    }
}

void DualDelay::setParamInputMute(bool on)
{
    m_inputMute.store(on, std::memory_order_relaxed);
    setTarget(kInput, on ? 0.0f : 1.0f);
    markChanged();
}

void DualDelay::setParamFeedbackLeft(float value)
{
    m_feedbackLeft.store(value, std::memory_order_relaxed);
    updateFeedbackTargets();
}

void DualDelay::setParamFeedbackRight(float value)
{
    m_feedbackRight.store(value, std::memory_order_relaxed);
    updateFeedbackTargets();
}

void DualDelay::setParamCrossFeedback(float value)
{
    m_crossFeedback.store(value, std::memory_order_relaxed);
    updateFeedbackTargets();
}

void DualDelay::updateFeedbackTargets()
{
    // Each line's loop gain (own feedback plus cross-feedback) stays at or below the maximum
    // sum: the cross-feedback gives way, the feedbacks themselves are kept.
    const float left = m_feedbackLeft.load(std::memory_order_relaxed);
    const float right = m_feedbackRight.load(std::memory_order_relaxed);
    float cross = m_crossFeedback.load(std::memory_order_relaxed);
    if (cross + left > m_maxFeedbackSum)
        cross = m_maxFeedbackSum - left;
    if (cross + right > m_maxFeedbackSum)
        cross = m_maxFeedbackSum - right;
    m_crossFeedback.store(cross, std::memory_order_relaxed);
    setTarget(kFeedbackLeft, left);
    setTarget(kFeedbackRight, right);
    setTarget(kCrossFeedback, cross);
    markChanged();
}

void DualDelay::setParamTimeLeft(float knob)
{
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncTimeLeft].setNormalizedValue(knob);
    updateDelayTargets();
}

void DualDelay::setParamTimeRight(float knob)
{
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncTimeRight].setNormalizedValue(knob);
    updateDelayTargets();
}

void DualDelay::setParamPreDelayLeft(float knob)
{
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncPreDelayLeft].setNormalizedValue(knob);
    updateDelayTargets();
}

void DualDelay::setParamPreDelayRight(float knob)
{
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncPreDelayRight].setNormalizedValue(knob);
    updateDelayTargets();
}

void DualDelay::setParamSync(bool on)
{
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncTimeLeft].setSyncEnabled(on);
    m_sync[kSyncTimeRight].setSyncEnabled(on);
    updateDelayTargets();
}

void DualDelay::setParamPreSync(bool on)
{
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncPreDelayLeft].setSyncEnabled(on);
    m_sync[kSyncPreDelayRight].setSyncEnabled(on);
    updateDelayTargets();
}

void DualDelay::onTap(bool pressed)
{
    if (!pressed)
        return;
    std::lock_guard lock(m_syncLock);
    m_sync[kSyncTimeLeft].tap(true);
    m_sync[kSyncTimeRight].tap(true);
    updateDelayTargets();
}

float DualDelay::getParamTimeLeft() const
{
    return static_cast<float>(m_sync[kSyncTimeLeft].getValue(SyncHelper::kKnob));
}

float DualDelay::getParamTimeRight() const
{
    return static_cast<float>(m_sync[kSyncTimeRight].getValue(SyncHelper::kKnob));
}

float DualDelay::getParamPreDelayLeft() const
{
    return static_cast<float>(m_sync[kSyncPreDelayLeft].getValue(SyncHelper::kKnob));
}

float DualDelay::getParamPreDelayRight() const
{
    return static_cast<float>(m_sync[kSyncPreDelayRight].getValue(SyncHelper::kKnob));
}

void DualDelay::updateDelayTargets()
{
    // Times in samples. Synced note values may be longer than the line holds (a whole note
    // below 120 BPM); they are held at the longest time the line keeps.
    const double rate = static_cast<double>(sampleRate());
    const double longest = static_cast<double>(m_maxDelayMs) * 0.001 * rate;
    for (int32_t unit = 0; unit < 4; ++unit) {
        const double hz = m_sync[static_cast<size_t>(unit)].rate();
        double samples = hz > 0.0 ? rate * (1.0 / hz) : longest;
        if (!(samples <= longest))
            samples = longest;
        if (!(samples >= 0.0))
            samples = 0.0;
        setTarget(kTimeLeft + unit, static_cast<float>(samples));
    }
    markChanged();
}

// ---- audio thread ----

void DualDelay::applyRequests() noexcept
{
    if (m_requests.load(std::memory_order_relaxed) == 0)
        return;
    const uint32_t requests = m_requests.exchange(0, std::memory_order_acquire);
    if (requests & kRequestTempo)
        setTempo(m_pendingTempo.load(std::memory_order_relaxed));
    if (requests & kRequestJump) {
        for (int32_t lane = 0; lane < kLaneCount; ++lane) {
            m_current[lane] = target(lane);
            m_rampTarget[lane] = m_current[lane];
            m_increment[lane] = 0.0f;
        }
        m_ramping = false;
        m_remainingBlocks = 0;
    }
    if (requests & kRequestInputZero) {
        // The input fades in from 0: a ramp must follow even when the change that asked for
        // it was already taken by an earlier control step.
        m_current[kInput] = 0.0f;
        m_changed.store(true, std::memory_order_relaxed);
    }
}

void DualDelay::updateSmoothing() noexcept
{
    applyRequests();
    if (m_changed.exchange(false, std::memory_order_acq_rel)) {
        m_rampState.store(kRampStarted, std::memory_order_relaxed);
        bool moving = false;
        for (int32_t lane = 0; lane < kLaneCount; ++lane) {
            const float goal = target(lane);
            m_rampTarget[lane] = goal;
            float step = (goal - m_current[lane]) * m_rampReciprocal;
            if (step * step < kSnapSquared) {
                step = 0.0f;
                m_current[lane] = goal;
            } else {
                moving = true;
            }
            m_increment[lane] = step;
        }
        if (moving) {
            m_remainingBlocks = m_rampLength;
            m_ramping = true;
        } else {
            m_remainingBlocks = 0;
            m_ramping = false;
            m_rampState.store(kRampFinished, std::memory_order_relaxed);
            endFadeOut();
        }
        return;
    }
    if (m_ramping) {
        if (--m_remainingBlocks <= 0) {
            for (int32_t lane = 0; lane < kLaneCount; ++lane) {
                m_current[lane] = m_rampTarget[lane];
                m_increment[lane] = 0.0f;
            }
            m_remainingBlocks = 0;
            m_ramping = false;
            m_rampState.store(kRampFinished, std::memory_order_relaxed);
            endFadeOut();
        } else if (rampState() == kRampStarted) {
            m_rampState.store(kRampRunning, std::memory_order_relaxed);
        }
        return;
    }
    if (rampState() == kRampFinished)
        m_rampState.store(kRampIdle, std::memory_order_relaxed);
}

void DualDelay::process(float* left, float* right, int32_t frames) noexcept
{
    applyRequests();
    if (switchState() == kOff || m_buffer == nullptr || left == nullptr)
        return;
    const int32_t length = m_lineLength;
    float* __restrict buffer = m_buffer;
    float* __restrict current = m_current;
    const float* __restrict increment = m_increment;
    float yL = m_lastOutput[0];
    float yR = m_lastOutput[1];
    int32_t w = m_writeIndex;
    for (int32_t n = 0; n < frames; ++n) {
        for (int32_t lane = 0; lane < kLaneCount; ++lane)
            current[lane] += increment[lane];
        if (w >= length)
            w = 0;
        const float xL = left[n];
        const float xR = right != nullptr ? right[n] : xL;
        float* frame = buffer + kLanesPerFrame * w;

        const float entering = current[kInput] * current[kWet];
        frame[2] = xL * entering;
        frame[3] = xR * entering;
        const float qL = readLine(buffer, 2, current[kPreDelayLeft], w, length);
        const float qR = readLine(buffer, 3, current[kPreDelayRight], w, length);

        const float cross = current[kCrossFeedback];
        frame[0] = qL + current[kFeedbackLeft] * yL + cross * yR;
        frame[1] = qR + current[kFeedbackRight] * yR + cross * yL;
        yL = readLine(buffer, 0, current[kTimeLeft], w, length);
        yR = readLine(buffer, 1, current[kTimeRight], w, length);
        ++w;

        const float aL = yL * current[kLevelLeft];
        const float aR = yR * current[kLevelRight];
        const float width = current[kWidth];
        const float inverse = current[kWidthInverse];
        const float wet = current[kWet];
        const float dry = current[kDry];
        left[n] = wet * (aL * width + aR * inverse) + dry * xL;
        if (right != nullptr)
            right[n] = wet * (aL * inverse + aR * width) + dry * xR;
    }
    m_lastOutput[0] = yL;
    m_lastOutput[1] = yR;
    m_writeIndex = w;
}

} // namespace OVN::DSP
