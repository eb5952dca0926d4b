#pragma once
// The stomp compressor's DSP: a stereo-linked feedback compressor whose gain reduction grows
// with the square of the detector level above a fixed knee, with sustain, attack, release,
// threshold and output settings and an optional external side-chain detector. Setters run on
// whichever thread changes a parameter; process and control on the audio thread; the life
// cycle on the user-interface thread while the rack does not run the effect.

#include "components/dynamics/dsp/LaneRamp.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class CompressorPedal : public EffectBase {
public:
    enum Lane : int32_t {
        kDetectorLeft = 0,
        kDetectorRight = 1,
        kOutputLeft = 2,
        kOutputRight = 3,
        kWet = 4,
        kAttack = 5,
    };
    // Detector level at which the reduction starts.
    static constexpr float kKnee = 3.926f;
    static constexpr float kTwoPi = 6.283f;
    static constexpr float kFastestAttackPitch = 44.3756f;

    // Mappings of the normalised parameter values.
    static float outputGainOf(float x) { return 0.813f * x; }
    static float sustainGainOf(float x) { return (7.8f * x * x + 0.44f) * 10.2f; }
    static float thresholdGainOf(float x);
    static float attackPitchOf(float x) { return 44.3756f - 72.7068f * x; }
    static float releasePitchOf(float x) { return -28.3312f - 91.726204f * x; }

    CompressorPedal() = default;
    ~CompressorPedal() override = default;

    void setParamVolume(float x);
    void setParamSustain(float x);
    void setParamAttack(float x);
    void setParamRelease(float x);
    void setParamThreshold(float x);
    void setParamSideChain(bool on);

    // 1 - gain reduction while running, 1 otherwise (user-interface thread).
    float getGainMeter() const;

    // Audio thread. channels: main left, main right, side-chain left, side-chain right
    // (the side-chain pair may be null: silence).
    void process(int32_t frames, float* const* channels) noexcept;
    void control() noexcept;

    // Readings for tests and meters.
    float gainReduction() const { return m_gainReduction; }
    float attackCoefficient() const { return m_attackCoef.load(std::memory_order_relaxed); }
    float releaseCoefficient() const { return m_releaseCoef.load(std::memory_order_relaxed); }
    float sustainGain() const { return m_sustainGain.load(std::memory_order_relaxed); }
    float outputGain() const { return m_outputGain.load(std::memory_order_relaxed); }
    float thresholdGain() const { return m_thresholdGain.load(std::memory_order_relaxed); }
    bool attackRestored() const { return m_attackRestored.load(std::memory_order_relaxed); }
    const LaneRamp<8>& ramp() const { return m_ramp; }

protected:
    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    float coefficientOf(float pitch) const;
    // Lanes 0..3 from the current gains, by the switch-state rule of the gain setters.
    void updateGainLanes();

    LaneRamp<8> m_ramp;
    std::atomic<float> m_rateFactor{1.0f};
    std::atomic<float> m_attackValue{0.0f};
    std::atomic<float> m_releaseValue{0.0f};
    std::atomic<float> m_sustainGain{0.0f};
    std::atomic<float> m_outputGain{0.0f};
    std::atomic<float> m_thresholdGain{0.0f};
    std::atomic<bool> m_sideChain{false};
    std::atomic<float> m_attackCoef{0.0f};
    std::atomic<float> m_releaseCoef{0.0f};
    std::atomic<bool> m_attackRestored{true};
    // Audio thread.
    float m_gainReduction = 0.0f;
    // The reduction as last published for the meter.
    std::atomic<float> m_gainReductionReading{0.0f};
};

} // namespace OVN::DSP
