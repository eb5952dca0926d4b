#pragma once
// The input gate: a noise-reduction effect that follows the louder channel of a pair and
// fades the signal out while it stays below the threshold, filtering the remaining hiss as
// it closes. The threshold can be learned from the signal (the noise floor the player makes
// while not playing). Settings, learning requests and readings may come from any thread;
// process and control run on the audio thread; the life cycle on the user-interface thread
// while the gate does not run.

#include "engine/inout/InputGate.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class NoiseReduction : public InputGate {
public:
    // The threshold t stands for a level of 90 t - 80 dB.
    static constexpr float kThresholdRangeDecibels = 90.0f;
    static constexpr float kThresholdFloorDecibels = -80.0f;
    // While learning, four times the larger absolute sample is taken as the level to pass.
    static constexpr float kLearnHeadroom = 4.0f;
    // How long a learning run listens.
    static constexpr float kLearnSeconds = 2.0f;

    NoiseReduction() = default;
    ~NoiseReduction() override = default;

    void setThreshold(float t) override;
    float getThreshold() const override { return m_threshold.load(std::memory_order_relaxed); }
    void learnThreshold() override;
    bool isLearning() const override;
    bool takeLearnedThreshold() override { return m_learnedReport.exchange(false, std::memory_order_acq_rel); }
    void setParamRelease(float value) override;
    void setParamHissFilter(float value) override;
    float getGain() const override { return m_gainReading.load(std::memory_order_relaxed); }
    // 1 minus the current gain: 0 while passing, 1 while fully reduced.
    float reductionAmount() const { return 1.0f - getGain(); }

    void process(float* left, float* right, int32_t n, float shareStart, float shareStep) noexcept override;
    void control() noexcept override;

protected:
    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool /*fade*/) override {}
    void switchOffEffect(bool /*fade*/) override {}

private:
    void applyPending() noexcept;

    float m_rate = 44100.0f;
    int32_t m_block = 128;
    // Audio-thread state.
    float m_envelope = 0.0f;
    float m_envelopeFall = 0.999f;
    float m_gain = 1.0f;
    float m_attackStep = 1.0f;
    float m_releaseFactor = 0.999f;
    float m_thresholdLevel = 0.0f;
    float m_appliedThreshold = -1.0f;
    float m_hissLeft = 0.0f;
    float m_hissRight = 0.0f;
    float m_hissCoefficient = 0.0f;
    float m_hissAmount = 0.0f;
    float m_learnedLevel = 0.0f;
    int32_t m_learnBlocksLeft = 0;
    int32_t m_learnLength = 1;

    std::atomic<float> m_threshold{0.0f};
    std::atomic<float> m_releaseParam{0.5f};
    std::atomic<float> m_hissParam{0.5f};
    std::atomic<bool> m_settingsChanged{true};
    std::atomic<bool> m_learnRequest{false};
    std::atomic<bool> m_learning{false};
    std::atomic<bool> m_learnedReport{false};
    std::atomic<bool> m_resetPending{false};
    std::atomic<float> m_gainReading{1.0f};
};

} // namespace OVN::DSP
