#pragma once
// The rack's peak limiter: a per-frame gain stage that pulls peaks above its ceiling down at
// once, holds the reduction for a while and then lets the gain recover, blended with the dry
// signal through a four-lane ramp (left volume, right volume, mix, spare) that fades it in
// and out. Settings, reset and switch drivers may come from any thread: they are posted and
// the audio thread applies them at the start of its next process or control call. process
// and control run on the audio thread; the life cycle on the user-interface thread while
// the limiter does not run.

#include "engine/inout/OutputLimiter.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class VltrLimiter : public OutputLimiter {
public:
    // Ramp lanes.
    enum Lane : int32_t { kLeftVolume = 0, kRightVolume = 1, kMix = 2, kSpare = 3 };

    static constexpr float kRampSeconds = 0.02f;
    static constexpr float kSnapSquared = 1e-15f;
    static constexpr float kMinimumGain = 1e-6f;
    // The trigger level, as a share of the ceiling, above which the hold restarts.
    static constexpr float kTriggerShare = 0.7f;

    VltrLimiter() = default;
    ~VltrLimiter() override = default;

    void setParamLimit(float value) override;
    void setParamHold(float value) override;
    void setParamRelease(float value) override;

    void process(float* left, float* right, int32_t n) noexcept override;
    void control() noexcept override;
    float limitGain() const override { return m_limitGainReading.load(std::memory_order_relaxed); }

    // Readings of the audio-thread state (tests; read while the limiter is idle).
    float ceiling() const { return m_ceiling; }
    float trigger() const { return m_trigger; }
    int32_t holdCounter() const { return m_holdCounter; }
    int32_t holdLength() const { return m_holdLength; }
    float releaseFactor() const { return m_releaseFactor; }
    float releaseValue() const { return m_releaseValue; }
    const std::array<float, 4>& ramp() const { return m_ramp; }

protected:
    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    enum SwitchRequest : int32_t { kNone, kOnFade, kOnNow, kOffFade, kOffNow };

    // Audio thread: takes posted settings, reset and switch requests; true when a switch
    // request was taken.
    bool applyPending() noexcept;
    // Derived values of the settings for the prepared rate and block size.
    void updateSettings() noexcept;
    // Starts the ramp towards the targets (jump: at once).
    void startRamp(bool jump) noexcept;

    std::array<float, 4> m_ramp{1.0f, 1.0f, 0.0f, 0.0f};
    std::array<float, 4> m_rampStep{};
    std::array<float, 4> m_rampTarget{1.0f, 1.0f, 0.0f, 0.0f};
    int32_t m_rampCountdown = 0;
    int32_t m_rampLength = 1;
    float m_rampIncrement = 1.0f;
    float m_limitGain = 1.0f;
    float m_ceiling = 1.0f;
    float m_trigger = kTriggerShare;
    int32_t m_holdCounter = 0;
    int32_t m_holdLength = 1;
    float m_releaseFactor = 1.0f;
    // The per-frame recovery factor once the hold has run out.
    float m_releaseValue = 1.0f;
    // The volume the switched-on limiter applies to both channels.
    float m_volumeGain = 1.0f;
    float m_rate = 44100.0f;
    int32_t m_block = 128;

    std::atomic<float> m_limitParam{0.5f};
    std::atomic<float> m_holdParam{0.0f};
    std::atomic<float> m_releaseParam{0.5f};
    std::atomic<bool> m_settingsChanged{true};
    std::atomic<bool> m_resetPending{false};
    std::atomic<int32_t> m_switchRequest{kNone};
    std::atomic<float> m_limitGainReading{1.0f};
};

} // namespace OVN::DSP
