#pragma once
// One channel of the fully adjustable wah: a resonant two-integrator state-variable filter
// whose frequency, resonance and output level each follow a minimum/middle/maximum curve over
// the pedal travel, a crossfade from low-pass through band-pass to high-pass, and a dry mix.
// The stereo wrapper runs one instance per channel. process and updateSmoothing run on the
// audio thread; the setters on whichever thread changes a parameter (they write atomics and
// ramp targets only); the life cycle on the user-interface thread while the rack does not run
// the effect.

#include "engine/dsp/CoefficientRamp.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class alignas(64) WahWah : public EffectBase {
public:
    // Coefficient ramp lanes; 6 and 7 carry nothing.
    static constexpr int kFrequencyLane = 0;
    static constexpr int kDampingLane = 1;
    static constexpr int kHighPassLane = 2; // high-pass weight x level gain
    static constexpr int kBandLane = 3;     // band weight x level gain
    static constexpr int kDryLane = 4;
    static constexpr int kWetLane = 5;

    // Wet gain while on.
    static constexpr float kWetGain = 2.0f;

    // A point of a pedal curve: lo at the heel, hi at the toe, bend raising (positive) or
    // lowering the middle of the travel by up to half the span.
    static float pedalCurve(float low, float bend, float high, float pedal)
    {
        const float centred = pedal - 0.5f;
        const float weight = 1.0f - 4.0f * centred * centred;
        return low + (pedal + bend * weight) * (high - low);
    }
    // Frequency limit of the filter at resonance r (keeps it stable).
    static float frequencyLimit(float resonance) { return (1.3075f + resonance) * 0.293f * resonance + 0.7352f; }
    // Dry gain for the normalised dry value x: 0 at x = 0, 1 at x = 1 (before the factor 2
    // of the dry lane).
    static float dryLevel(float x);

    WahWah() = default;

    void setParamPedal(float value);
    void setParamLpBpHp(float value);
    void setParamDry(float value);
    void setParamPitchMin(float value);
    void setParamPitchMid(float value);
    void setParamPitchMax(float value);
    void setParamResMin(float value);
    void setParamResMid(float value);
    void setParamResMax(float value);
    void setParamLvlMin(float value);
    void setParamLvlMid(float value);
    void setParamLvlMax(float value);

    // in and out: channel pairs; the mean of the input pair is filtered and written to both
    // output channels. Nothing for frames <= 0.
    void process(const float* const* in, float* const* out, int32_t frames);
    // Once per control block.
    void updateSmoothing();

    // The stereo wrapper's names for the two above.
    void processBlock(float* const* in, float* const* out, int32_t frames) { process(in, out, frames); }
    void updateControl() { updateSmoothing(); }

    const CoefficientRamp<8>& ramp() const { return m_ramp; }
    float levelGain() const { return m_levelGain.load(std::memory_order_relaxed); }
    float limit() const { return m_limit.load(std::memory_order_relaxed); }

protected:
    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    static constexpr float kOnePoleScale = 6.283f;
    static constexpr float kDenormalGuard = 1e-12f;

    // Targets written by setters take effect at once while the channel does not run.
    void commit();
    // Lane 0 from the pedal and pitch curve, within [0, limit].
    void updateFrequency();
    // Limit and damping (lane 1) from the resonance curve; lowers lane 0 to the new limit.
    void updateResonance();
    // Level gain and the two weight lanes.
    void updateLevel();
    void updateWeights();

    CoefficientRamp<8> m_ramp;
    float m_band = 0.0f; // s1
    float m_low = 0.0f;  // s2

    std::atomic<float> m_pedal{0.65f};
    std::atomic<float> m_dry{0.0f};
    std::atomic<float> m_mode{0.86f}; // 0..2
    std::atomic<float> m_pitchMin{76.0f};
    std::atomic<float> m_pitchBend{-0.04f};
    std::atomic<float> m_pitchMax{97.5f};
    std::atomic<float> m_resMin{0.91f};
    std::atomic<float> m_resBend{0.44f};
    std::atomic<float> m_resMax{0.825f};
    std::atomic<float> m_levelMin{6.4f};
    std::atomic<float> m_levelBend{-0.5f};
    std::atomic<float> m_levelMax{10.0f};
    std::atomic<float> m_w{0.0f};
    std::atomic<float> m_limit{0.0f};
    std::atomic<float> m_levelGain{1.0f};
    std::atomic<float> m_highPassWeight{0.0f};
    std::atomic<float> m_bandWeight{0.86f};
};

} // namespace OVN::DSP
