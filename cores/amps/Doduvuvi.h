#pragma once
// Two-stage guitar amplifier core: a preamp network with five leaky internal states, a passive
// three-band tone stack simulated as a circuit, and a post network conditioned on the master
// volume, followed by a 30 Hz high-pass and a 100 Hz low shelf. The alternative voicing
// (configureZazaZadovoVoicing, called once right after construction) swaps the post network
// for a gated recurrent model, a smaller shelf and its own output law. Mono inside: the two
// inputs are summed and the result written to both outputs. Runs at about 88.2/96 kHz.
//
// Threads: as every modulatable core (process, updateParameters, reset and the change
// callbacks on the audio thread; setParameter on any thread, where it only posts a target
// while the owning effect runs).

#include "cores/filters/SvfPassFilter.h"
#include "cores/filters/SvfShelfFilter.h"
#include "cores/framework/ModulatableDSPCore.h"
#include "cores/networks/GatedHead.h"
#include "cores/networks/GatedRecurrentCell.h"
#include "cores/networks/LeakyStateNetworks.h"
#include "cores/tonestacks/ToneStackCircuit3.h"

#include <cstdint>
#include <string>

namespace ovn::sonbrix::dsp::doduvuvi {

class Doduvuvi : public ModulatableDSPCore<2, 2, 6> {
public:
    enum Parameter : int32_t { kGain = 0, kGainMode = 1, kLow = 2, kMid = 3, kTreble = 4, kMaster = 5 };

    static constexpr int32_t kRampTimeMs = 75;
    // Silent frames run by reset so that the leaky states settle at their rest values.
    static constexpr int32_t kSettleFrames = 17000;
    static constexpr float kInputScale = 6.9641237f;
    static constexpr float kShelfDamping = 0.70710677f;
    static constexpr float kDefaultShelfDb = 10.0f;
    static constexpr float kZazaZadovoShelfDb = 3.0f;
    // Leaky-state decay parameters (lanes 0..4) of the preamp and post state networks.
    static constexpr float kPreampDecays[kLeakyStates] = {0.6931676f, 0.21518244f, 0.8567059f, -0.02384553f,
                                                          0.24113119f};
    static constexpr float kPostDecays[kLeakyStates] = {0.12570742f, -0.07213627f, 0.47609997f, 0.61066657f,
                                                        -0.21750197f};

    Doduvuvi();
    ~Doduvuvi() override;

    // The alternative voicing: gated post model, 3 dB shelf, its own output law.
    void configureZazaZadovoVoicing();

    void reset() override;
    void initCore() override;
    void processCore(const float* const* inputs, float* const* outputs, int32_t frames) override;
    bool prepareCore(float internalRate, float factor, int32_t internalBlock) override;
    int32_t latencySamples() const override { return 0; }
    std::string formatValue(int32_t index, float value) const override;

    // K = 2^n (1 + 0.7058824 f + 0.23529412 f^2) for y = dB x 0.1660964 = n + f (n nearest).
    static float shelfGainFor(float db);

    // ---- state (tests) ----
    bool zazaZadovoVoicing() const { return m_zazaZadovo; }
    float outputGain() const { return m_outputGain; }
    float shelfDb() const { return m_shelfDb; }
    const SvfShelfFilter& shelf() const { return m_shelf; }
    const SvfPassFilter& inputLowPass() const { return m_inputLowPass; }
    const SvfPassFilter& outputHighPass() const { return m_outputHighPass; }
    const ToneStackCircuit3& toneStack() const { return m_toneStack; }
    float preampConditioning(int i) const { return i == 0 ? m_preGainMode : m_preGain; }
    float postConditioning() const { return m_postConditioning; }
    float zazaZadovoConditioning() const { return m_zzConditioning; }
    const float* preampState() const { return m_preState; }
    const float* postState() const { return m_postState; }
    const float* zazaZadovoState() const { return m_zzState; }
    const LeakyOutputNetwork<8>& preampOutputNetwork() const { return m_preOutput; }
    const LeakyStateNetwork<8>& preampStateNetwork() const { return m_preStateNet; }
    const LeakyOutputNetwork<7>& postOutputNetwork() const { return m_postOutput; }
    const LeakyStateNetwork<7>& postStateNetwork() const { return m_postStateNet; }
    const GatedHead10x8& zazaZadovoHead() const { return m_zzHead; }
    const GatedRecurrentCell2x8& zazaZadovoCell() const { return m_zzCell; }

private:
    void onGainChanged();
    void onToneChanged();
    void onMasterChanged();
    void computeShelf();

    float m_preState[kLeakyStates] = {};
    float m_preGainMode = 0.0f;
    float m_preGain = 0.0f;
    LeakyOutputNetwork<8> m_preOutput;
    LeakyStateNetwork<8> m_preStateNet;
    ToneStackCircuit3 m_toneStack;
    float m_postState[kLeakyStates] = {};
    float m_postConditioning = 0.0f;
    LeakyOutputNetwork<7> m_postOutput;
    LeakyStateNetwork<7> m_postStateNet;
    float m_zzState[8] = {};
    float m_zzConditioning = 0.0f;
    GatedHead10x8 m_zzHead;
    GatedRecurrentCell2x8 m_zzCell;
    SvfPassFilter m_outputHighPass;
    SvfShelfFilter m_shelf;
    SvfPassFilter m_inputLowPass;
    float m_outputGain = 0.0f;
    float m_shelfDb = kDefaultShelfDb;
    bool m_zazaZadovo = false;
};

} // namespace ovn::sonbrix::dsp::doduvuvi
