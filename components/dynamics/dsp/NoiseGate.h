#pragma once
// A stereo-linked noise gate on the signal energy (L^2 + R^2): it opens with a linear attack
// when the energy crosses its threshold upwards, holds for a while after it falls below and
// then closes with an exponential release. It can learn its threshold from the noise present
// during half a second. Setters, learn requests and readings run on whichever thread changes
// a parameter; process and control on the audio thread, which takes over the requests that
// touch its envelope at its next call; the life cycle on the user-interface thread while the
// gate does not run.

#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class NoiseGate : public EffectBase {
public:
    enum GateState : int32_t { kReleasing = 0, kAttacking = 1, kOpen = 2 };
    // The threshold energy of "Threshold" at 0, which also opens the gate while it fades out.
    static constexpr float kLowestThreshold = 0.000001f;
    static constexpr float kReleaseOffset = 1e-12f;
    static constexpr float kLearnSeconds = 0.5f;
    static constexpr float kSwitchOffAttackSeconds = 0.02f;

    // Mappings of the normalised values.
    static float thresholdOf(float x);
    static float holdSecondsOf(float x);
    static float attackSecondsOf(float x);
    static float releaseSecondsOf(float x);

    NoiseGate() = default;
    ~NoiseGate() override = default;

    // Ends a running learn.
    void setParamThreshold(float x);
    void setParamHold(float x);
    void setParamAttack(float x);
    void setParamRelease(float x);
    // Starts a learn: for half a second every upward crossing doubles the threshold above the
    // current energy.
    void learn();

    float threshold() const { return m_threshold.load(std::memory_order_relaxed); }
    bool isLearning() const { return m_learning.load(std::memory_order_relaxed); }
    // True once after a finished learn: the learned threshold has not been read back yet.
    bool takeLearnedThreshold() const { return m_thresholdLearned.exchange(false, std::memory_order_acq_rel); }
    bool thresholdLearned() const { return m_thresholdLearned.load(std::memory_order_relaxed); }
    // 1 - gain while the gate runs and is not fully open, else 0.
    float gateLamp() const;

    // Audio thread: processes the pair channels[0], channels[1] in place.
    void process(int32_t frames, float* const* channels) noexcept;
    void control() noexcept;

    // Readings of the audio-thread state (tests; read while the gate is idle).
    float gain() const { return m_gain; }
    int32_t gateState() const { return m_state; }
    int32_t holdBlocks() const { return m_holdBlocks.load(std::memory_order_relaxed); }
    int32_t attackSamples() const { return m_attackSamples.load(std::memory_order_relaxed); }
    float releaseFactor() const { return m_releaseFactor.load(std::memory_order_relaxed); }

protected:
    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    enum Request : uint32_t {
        kStartLearn = 1u,
        kReloadHold = 2u,
        kApplyRelease = 4u,
        kCancelHold = 8u,
    };

    void updateAttack();
    void updateHold();
    void updateRelease();
    void post(uint32_t request) { m_requests.fetch_or(request, std::memory_order_acq_rel); }
    // Audio thread: carries out the posted requests.
    void takeRequests() noexcept;

    // Settings (any thread).
    std::atomic<float> m_blocksPerSecond{1.0f};
    std::atomic<float> m_attackValue{0.0f};
    std::atomic<float> m_releaseValue{0.0f};
    std::atomic<float> m_holdValue{0.0f};
    std::atomic<float> m_thresholdValue{0.0f};
    std::atomic<int32_t> m_holdBlocks{-1};
    std::atomic<float> m_invAttack{1.0f};
    std::atomic<int32_t> m_attackSamples{0};
    std::atomic<float> m_releaseFactor{0.0f};
    std::atomic<bool> m_learning{false};
    // Taken by the reader of the learned value.
    mutable std::atomic<bool> m_thresholdLearned{false};
    std::atomic<bool> m_switchOffPending{false};
    std::atomic<float> m_threshold{0.0f};
    std::atomic<uint32_t> m_requests{0};
    std::atomic<float> m_gainReading{1.0f};
    int32_t m_learnLength = 0;

    // Audio thread.
    int32_t m_holdCounter = 0;
    int32_t m_learnCountdown = -1;
    float m_mul = 1.0f;
    float m_add = 0.0f;
    float m_previousDifference = -1.0f;
    int32_t m_attackCount = -1;
    float m_gain = 1.0f;
    int32_t m_state = kReleasing;
};

} // namespace OVN::DSP
