#pragma once
// The graphic equaliser's DSP: eight peaking bands spread evenly in pitch between a lowest
// and a highest band frequency, each with a bipolar gain scaled by one common range and a
// bandwidth that follows the band spacing, then an output volume. It also draws its
// response curve and names its band frequencies for the user interface. Setters run on
// whichever thread changes a parameter; the curve and texts on the user-interface thread;
// process and control on the audio thread; the life cycle on the user-interface thread
// while the rack does not run the effect.

#include "components/dynamics/dsp/LaneRamp.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <complex>
#include <cstdint>
#include <string>

namespace OVN::DSP {

class EQ_Graphic : public EffectBase {
public:
    static constexpr int kBands = 8;
    // Lanes: w of the bands, k of the bands, G of the bands, volume left and right, wet.
    static constexpr int kLaneW = 0;
    static constexpr int kLaneK = kBands;
    static constexpr int kLaneG = 2 * kBands;
    static constexpr int kLaneVolumeLeft = 3 * kBands;
    static constexpr int kLaneVolumeRight = 3 * kBands + 1;
    static constexpr int kLaneWet = 3 * kBands + 2;
    static constexpr int kLanes = 28;
    static constexpr float kTwoPi = 6.2831855f;
    static constexpr float kSpacingFactor = 0.14285715f; // 1/7: seven spacings between eight bands

    // Mappings of the normalised values.
    static float volumeOf(float x);
    static float minPitchOf(float x) { return 55.0f * x + 20.0f; }
    static float maxPitchOf(float x) { return 45.0f * x + 85.0f; }
    static float gainRangeOf(float x) { return 29.0f * x + 1.0f; }
    static float bandOf(float x) { return 2.0f * x - 1.0f; }

    EQ_Graphic() = default;
    ~EQ_Graphic() override = default;

    void setVolume(float x);
    void setPitchMin(float x);
    void setPitchMax(float x);
    void setGainRange(float x);

    // User-interface thread.
    bool curveChanged() const { return m_curveChanged.load(std::memory_order_acquire); }
    bool frequenciesChanged() const { return m_frequenciesChanged.load(std::memory_order_acquire); }
    // Clears curveChanged; fills width column heights of a plot height pixels high.
    void computeResponseCurve(int* heights, int width, int height);
    // Band (0-based) frequency as "%4.0f" below 1000 Hz, else "%4.1fk".
    std::string bandFrequencyText(int band) const;

    // Audio thread: processes the pair channels[0], channels[1] in place.
    void process(int32_t frames, float* const* channels) noexcept;
    void control() noexcept;

    // Readings (tests and the user interface).
    float bandFrequency(int band) const { return m_frequency[band].load(std::memory_order_relaxed); }
    float halfSpacingRatio() const { return m_halfSpacing.load(std::memory_order_relaxed); }
    float gainRange() const { return m_gainRange.load(std::memory_order_relaxed); }
    float volume() const { return m_volume.load(std::memory_order_relaxed); }
    const LaneRamp<kLanes>& ramp() const { return m_ramp; }

protected:
    // Band n (0-based) from its normalised knob value.
    void setBand(int band, float x);

    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    // Band frequencies and K from the pitch range, then every band.
    void layOutBands();
    void computeBand(int band);
    // Targets written: pending, and at once while the effect is fully off.
    void commitTargets();
    // Section coefficients and overall gains from the lanes' current values.
    void computeCoefficients() noexcept;

    LaneRamp<kLanes> m_ramp;
    std::atomic<bool> m_curveChanged{false};
    std::atomic<bool> m_frequenciesChanged{false};
    std::atomic<bool> m_coefficientsStale{false};
    std::atomic<float> m_volume{0.0f};
    std::atomic<float> m_minPitch{0.0f};
    std::atomic<float> m_maxPitch{0.0f};
    std::atomic<float> m_gainRange{0.0f};
    std::atomic<float> m_band[kBands] = {};
    std::atomic<float> m_frequency[kBands] = {};
    std::atomic<float> m_halfSpacing{1.0f};
    // Per band: pole, pole, zero, zero of the analog response (real and imaginary parts).
    std::atomic<float> m_rootRe[4 * kBands] = {};
    std::atomic<float> m_rootIm[4 * kBands] = {};

    // Audio thread.
    float m_b1[kBands] = {};
    float m_b2[kBands] = {};
    float m_a1[kBands] = {};
    float m_a2[kBands] = {};
    float m_gainLeft = 0.0f;
    float m_gainRight = 0.0f;
    // Per band and channel: the two states of the transposed direct form II section.
    float m_s1[kBands][2] = {};
    float m_s2[kBands][2] = {};
    // Output of the odd bands of the previous sample, per channel.
    float m_pipeline[2] = {};
};

} // namespace OVN::DSP
