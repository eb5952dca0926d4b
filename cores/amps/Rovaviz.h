#pragma once
// Rovaviz guitar amplifier core: a pair of small recurrent networks sharing six leaky states
// (an output network for the sample and a state network that advances the states), with
// shelving sections switched in by the Mod and Bright controls, a 10 kHz low-pass and a soft
// clipper before the networks, a 30 Hz high-pass after them and an envelope-driven silence
// gate. Mono inside: the two inputs are summed and the result written to both outputs. Runs
// at about 88.2/96 kHz.
//
// Threads: as every modulatable core (process, updateParameters, reset and the change
// callbacks on the audio thread; setParameter on any thread, where it only posts a target
// while the owning effect runs).

#include "cores/filters/Biquad.h"
#include "cores/filters/SvfPassFilter.h"
#include "cores/framework/ModulatableDSPCore.h"

#include <cstdint>
#include <string>

namespace ovn::sonbrix::dsp::rovaviz {

class Rovaviz : public ModulatableDSPCore<2, 2, 4> {
public:
    enum Parameter : int32_t { kVolume = 0, kTone = 1, kMod = 2, kBright = 3 };

    static constexpr int kStates = 6;
    static constexpr int kHidden = 8;
    static constexpr int kInputs = 3 + kStates;
    static constexpr int kOutputBlocks = 2;
    static constexpr int kStateBlocks = 4;
    static constexpr int kBlockWeights = 2 * kHidden * kHidden + kHidden;
    static constexpr int kOutputWeights = kHidden * kInputs + kHidden + kOutputBlocks * kBlockWeights + kHidden + 1;
    static constexpr int kStateWeights =
        kHidden * kInputs + kHidden + kStateBlocks * kBlockWeights + kStates * kHidden + kStates;
    static constexpr int32_t kRampTimeMs = 75;
    static constexpr int32_t kSettleFrames = 15000;
    static constexpr float kReferenceRate = 96000.0f;
    static constexpr float kInputScale = 7.09302f;
    static constexpr float kShelfQ = 0.707f;
    static constexpr float kGateThreshold = 0.0001f;
    static constexpr float kGain = 0.16985193f;
    static constexpr float kAttackSeconds = 0.0001f;
    static constexpr float kReleaseSeconds = 0.4f;
    static constexpr float kLogHundredth = -4.6051702f;
    // Decay parameters of the six leaky states.
    static constexpr float kDecayParameters[kStates] = {0.82794964f, 0.7499298f,  0.8984856f,
                                                        0.86995625f, 0.36438143f, 0.84569037f};

    Rovaviz();
    ~Rovaviz() override;

    void reset() override;
    void initCore() override;
    void processCore(const float* const* inputs, float* const* outputs, int32_t frames) override;
    bool prepareCore(float internalRate, float factor, int32_t internalBlock) override;
    int32_t latencySamples() const override { return 0; }
    std::string formatValue(int32_t index, float value) const override;

    // The networks on one input vector [x, c0, c1, s0..s5]: the output sample, and the state
    // step (state := g o + d state).
    float evaluateOutputNetwork(const float* input) const;
    void evaluateStateNetwork(const float* input, float* state) const;

    // ---- state (tests) ----
    const float* state() const { return m_state; }
    float conditioning(int i) const { return m_conditioning[i]; }
    const float* decays() const { return m_decays; }
    const float* stateGains() const { return m_gains; }
    const float* outputWeights() const { return m_outputWeights; }
    const float* stateWeights() const { return m_stateWeights; }
    const OVN::DSP::Biquad& brightShelf() const { return m_brightShelf; }
    const OVN::DSP::Biquad& modShelf() const { return m_modShelf; }
    const OVN::DSP::Biquad& brightBass() const { return m_brightBass; }
    const OVN::DSP::Biquad& modBass() const { return m_modBass; }
    float envelope() const { return m_envelope; }
    float attackCoefficient() const { return m_attackCoefficient; }
    float releaseCoefficient() const { return m_releaseCoefficient; }
    static float gateFactor(float envelope);

private:
    void onVolumeToneChanged();
    void onModChanged();
    void onBrightChanged();
    void computeEnvelopeCoefficients(float rate);

    float m_state[kStates] = {};
    float m_conditioning[2] = {};
    alignas(16) float m_outputWeights[kOutputWeights] = {};
    alignas(16) float m_stateWeights[kStateWeights] = {};
    float m_decayParameters[kStates] = {};
    float m_decays[kStates] = {};
    float m_gains[kStates] = {};
    float m_referenceRate = kReferenceRate;
    OVN::DSP::Biquad m_brightShelf;
    OVN::DSP::Biquad m_modShelf;
    OVN::DSP::Biquad m_brightBass;
    OVN::DSP::Biquad m_modBass;
    SvfPassFilter m_inputLowPass;
    SvfPassFilter m_outputHighPass;
    float m_envelope = 0.0f;
    float m_attackSeconds = kAttackSeconds;
    float m_releaseSeconds = kReleaseSeconds;
    float m_attackCoefficient = 0.0f;
    float m_releaseCoefficient = 0.0f;
    float m_envelopeRate = 44100.0f;
};

} // namespace ovn::sonbrix::dsp::rovaviz
