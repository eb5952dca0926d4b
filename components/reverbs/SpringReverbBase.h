#pragma once
// The spring-reverb model: N springs (2 or 4), each a feedback loop of two delay lines around
// a cascade of eight fractional allpass stages (the dispersive chirp of a real spring), with a
// band-reject filter and three one-pole tone filters; all springs run side by side in the
// lanes of one four-float vector. The setters run on whichever thread sets a parameter; the
// sample step, beginSpan and updateBlock on the audio thread; the life cycle on the thread
// that owns the effect while the audio thread does not run it.

#include "dsp/amps/AmpRamp.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

template <int N>
class SpringReverbBase : public EffectBase {
    static_assert(N >= 1 && N <= 4, "the springs share one four-lane vector");

public:
    static constexpr int kSprings = N;
    static constexpr int kLanes = 4;
    static constexpr int kStagesPerBank = 4;
    static constexpr int kBanks = 2;
    static constexpr int kRampLanes = 12;
    // Ramp lanes.
    static constexpr int kBassLane = 0;
    static constexpr int kLowDampLane = 1;
    static constexpr int kInputGainLane = 2;
    static constexpr int kWetGainLane = 3;
    static constexpr int kDecayLane = 4;  // + spring index
    static constexpr int kLengthLane = 8; // + spring index, loop delay in samples
    static constexpr float kAllpassCoefficient = 0.5f;

    // What makes one spring sound different from the others.
    struct SpringConstants {
        float lengthRatio; // loop length per ms of base length
        float notchNote;   // band-reject centre, MIDI note
        float notchQ;      // band-reject damping term
        float stageMs;     // delay of the first allpass stage
        float stageRatio;  // delay ratio of consecutive stages
    };

    ~SpringReverbBase() override;

    // ---- parameters (any thread; v normalised 0..1) ----
    // Decay to -60 dB in 10^(3v - 1) seconds.
    void setParamReverbTime(float v);
    // Wet amount; the wet gain is v squared.
    void setParamReverb(float v);
    // Base spring length 1..110 ms.
    void setParamSpringLength(float v);
    void setParamBass(float v);
    void setParamLowDamping(float v);
    void setParamHighDamping(float v);
    // A muted input lets the tail ring on.
    void setParamInputMute(bool muted);

    // ---- audio thread ----
    // Before the samples of a span: takes over what the setters and switches left.
    void beginSpan();
    // Once per internal block: the ramp step; ends a fade-out when its ramp has run.
    void updateBlock();

    // ---- inspection (audio side, or any thread while the audio thread does not run it) ----
    const AmpRamp<kRampLanes>& ramp() const { return m_ramp; }
    float reverbTime() const { return m_time.load(std::memory_order_relaxed); }
    float mix() const { return m_mix.load(std::memory_order_relaxed); }
    float springLength() const { return m_length.load(std::memory_order_relaxed); }
    bool inputMuted() const { return m_inputMute.load(std::memory_order_relaxed); }
    float highDampCoefficient() const { return m_highDampCoef.load(std::memory_order_relaxed); }
    float omegaScale() const { return m_omegaScale.load(std::memory_order_relaxed); }
    // False until prepare and after release: the sample step needs the buffers.
    bool hasBuffers() const { return m_buffers != nullptr; }
    int32_t allpassSize() const { return m_allpassMask + 1; }
    int32_t delaySize() const { return m_delayMask + 1; }
    const SpringConstants& springConstants(int spring) const { return m_springs[spring].constants; }
    // Stage 0..7 of a spring: its delay in samples as placed by prepare.
    float stageDelay(int spring, int stage) const;
    float notchFrequencyCoefficient(int spring) const { return m_notchT[spring]; }
    float notchDampingCoefficient(int spring) const { return m_notchK[spring]; }

protected:
    SpringReverbBase() = default;

    // The instances' init stores their spring constants and then calls this one.
    void setSpringConstants(const SpringConstants (&constants)[N]);
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

    // One sample of every spring: input[j] feeds spring j; out4[j] receives the output of
    // its fourth allpass stage (the middle of the cascade). Returns the wet gain.
    inline float tick(const float (&input)[kLanes], float (&out4)[kLanes]);

private:
    struct SpringLine {
        float* delayA = nullptr;
        float* delayB = nullptr;
        // Allpass buffers: allpassSize four-float vectors; lane k of vector i is stage k's cell i.
        float* bank[kBanks] = {};
        int32_t readPosition[kBanks][kStagesPerBank] = {};
        float previousOutput[kBanks][kStagesPerBank] = {};
        float fraction[kBanks][kStagesPerBank] = {};
        float previousRead[kBanks][kStagesPerBank] = {};
        // Whole samples of each stage's delay: the read position's distance behind the write.
        int32_t wholeDelay[kBanks][kStagesPerBank] = {};
        SpringConstants constants{};
    };

    // Any thread: publishes the twelve targets; jumpWhenIdle = take them without a ramp when
    // the effect is not running.
    void commitTargets(bool jumpWhenIdle);
    void updateDecay();
    void updateLengths();
    void updateBass();
    void updateLowDamping();
    void updateHighDamping();
    bool running() const { return switchState() != kOff; }
    void freeBuffers();
    inline void allpassBank(SpringLine& spring, int bank, const float (&in)[kStagesPerBank]);

    // One owned block holding every delay line and allpass buffer.
    float* m_buffers = nullptr;

    // Settings and targets: written by the setters, read by the audio thread.
    std::atomic<float> m_omegaScale{0.0f};
    std::atomic<float> m_samplesPerMs{0.0f};
    std::atomic<int32_t> m_delayLimit{0};
    std::atomic<float> m_time{0.0f};
    std::atomic<float> m_mix{0.0f};
    std::atomic<float> m_length{0.0f};
    std::atomic<float> m_highDamp{0.0f};
    std::atomic<float> m_lowDamp{0.0f};
    std::atomic<float> m_bass{0.0f};
    std::atomic<bool> m_inputMute{false};
    std::atomic<float> m_highDampCoef{0.0f};
    std::atomic<float> m_targets[kRampLanes] = {};
    std::atomic<bool> m_targetsPending{false};
    std::atomic<bool> m_jumpPending{false};

    // Audio side.
    AmpRamp<kRampLanes> m_ramp;
    SpringLine m_springs[N];
    int32_t m_allpassWrite = 0;
    int32_t m_delayWrite = 0;
    int32_t m_allpassMask = 0;
    int32_t m_delayMask = 0;
    float m_delaySizeF = 0.0f;
    float m_kH = 0.0f; // high-damp coefficient of the running span
    alignas(16) float m_feedback[kLanes] = {};
    alignas(16) float m_bassState[kLanes] = {};
    alignas(16) float m_lowState[kLanes] = {};
    alignas(16) float m_highState[kLanes] = {};
    alignas(16) float m_bandState[kLanes] = {};
    alignas(16) float m_notchLowState[kLanes] = {};
    alignas(16) float m_notchT[kLanes] = {};
    alignas(16) float m_notchK[kLanes] = {};
};

// ---- the sample step, kept here so that the instances' loops inline it ----

template <int N>
inline void SpringReverbBase<N>::allpassBank(SpringLine& spring, int bank, const float (&in)[kStagesPerBank])
{
    float* cells = spring.bank[bank];
    int32_t* read = spring.readPosition[bank];
    float* previousRead = spring.previousRead[bank];
    const float* fraction = spring.fraction[bank];
    float* out = spring.previousOutput[bank];
    float written[kStagesPerBank];
    for (int k = 0; k < kStagesPerBank; ++k) {
        read[k] = (read[k] + 1) & m_allpassMask;
        const float p = previousRead[k];
        const float q = cells[read[k] * kLanes + k];
        previousRead[k] = q;
        const float delayed = p + fraction[k] * (q - p);
        written[k] = in[k] - kAllpassCoefficient * delayed;
        out[k] = kAllpassCoefficient * written[k] + delayed;
    }
    float* cell = cells + m_allpassWrite * kLanes;
    for (int k = 0; k < kStagesPerBank; ++k)
        cell[k] = written[k];
}

template <int N>
inline float SpringReverbBase<N>::tick(const float (&input)[kLanes], float (&out4)[kLanes])
{
    m_ramp.advance();
    const float* lane = m_ramp.current;
    const float kB = lane[kBassLane];
    const float kL = lane[kLowDampLane];
    const float gIn = lane[kInputGainLane];
    const float kH = m_kH;

    // Both delay lines of a spring are read at the same place: half the loop behind.
    int32_t readAt[kLanes];
    for (int j = 0; j < N; ++j)
        readAt[j] = static_cast<int32_t>(m_delaySizeF - lane[kLengthLane + j] + static_cast<float>(m_delayWrite)) & m_delayMask;
    m_allpassWrite = (m_allpassWrite + 1) & m_allpassMask;
    m_delayWrite = (m_delayWrite + 1) & m_delayMask;

    float w[kLanes];
    for (int j = 0; j < N; ++j) {
        const float x = gIn * input[j];
        // Bass: the input high-passed.
        const float a = x - m_bassState[j];
        m_bassState[j] += kB * a;
        // Low damp: the loop sum high-passed.
        const float s = lane[kDecayLane + j] * m_feedback[j] + a - m_lowState[j];
        m_lowState[j] += kL * s;
        // High damp: low-passed.
        m_highState[j] += kH * (s - m_highState[j]);
        const float y = m_highState[j];
        // Band reject: the input less the band-pass.
        w[j] = y - m_bandState[j];
        m_bandState[j] += m_notchT[j] * (m_notchK[j] * (y - m_bandState[j]) - m_notchLowState[j]);
        m_notchLowState[j] += m_notchT[j] * m_bandState[j];
    }

    for (int j = 0; j < N; ++j) {
        SpringLine& spring = m_springs[j];
        spring.delayA[m_delayWrite] = w[j];
        const float v = spring.delayA[readAt[j]];
        // Each stage takes its predecessor's output of the previous sample, so that four
        // stages run at once.
        const float* out1 = spring.previousOutput[0];
        const float in1[kStagesPerBank] = {v, out1[0], out1[1], out1[2]};
        allpassBank(spring, 0, in1);
        const float* out2 = spring.previousOutput[1];
        const float in2[kStagesPerBank] = {out1[3], out2[0], out2[1], out2[2]};
        allpassBank(spring, 1, in2);
        spring.delayB[m_delayWrite] = out2[3];
        m_feedback[j] = spring.delayB[readAt[j]];
        out4[j] = out1[3];
    }
    return lane[kWetGainLane];
}

extern template class SpringReverbBase<2>;
extern template class SpringReverbBase<4>;

} // namespace OVN::DSP
