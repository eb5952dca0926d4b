#pragma once
// Bass amplifier core with ten controls: a switchable input equaliser, five small network
// stages conditioned on one control each (Volume, Hi Mid, Lo Mid, Boost, Master), a bass/
// treble circuit model between them and DC-blocking high-passes. Mono inside: the two inputs
// are summed and the result written to both outputs. Runs at about 88.2/96 kHz.
//
// Threads: as every modulatable core (process, updateParameters, reset and the change
// callbacks on the audio thread; setParameter on any thread). prepareCore and reset settle
// every stage to its rest state under silence; reset re-settles only the stages whose
// controls changed since the last settle and takes the cached states for the others.

#include "cores/filters/Biquad.h"
#include "cores/filters/SvfPassFilter.h"
#include "cores/framework/ModulatableDSPCore.h"
#include "cores/tonestacks/ToneNetwork.h"

#include <array>
#include <cstdint>
#include <string>

namespace ovn::sonbrix::dsp::devozivarev {

class DevoZivarev : public ModulatableDSPCore<2, 2, 10> {
public:
    enum Parameter : int32_t {
        kVolume = 0,
        kLoCut = 1,
        kMidContour = 2,
        kHiBoost = 3,
        kHiMid = 4,
        kLoMid = 5,
        kBass = 6,
        kTreble = 7,
        kBoost = 8,
        kMaster = 9,
    };

    static constexpr int32_t kRampTimeMs = 75;
    static constexpr float kReferenceRate = 96000.0f;
    static constexpr float kInputGain = 7.2637978f;
    static constexpr float kOutputGain = 0.65574116f;
    static constexpr float kLoMidFloor = 0.21f;
    static constexpr float kSectionQ = 0.7f;
    static constexpr float kChangeThreshold = 0.000001f;
    static constexpr int kVolumeSettleRuns = 2500;
    static constexpr int kHiMidSettleRuns = 2500;
    static constexpr int kLoMidSettleRuns = 1000;
    static constexpr int kMasterSettleRuns = 5000;
    static constexpr int kVolumeStates = 4;
    static constexpr int kHiMidStates = 2;
    static constexpr int kLoMidStates = 3;
    static constexpr int kMasterStates = 1;

    DevoZivarev();
    ~DevoZivarev() override = default;

    void initCore() override;
    void processCore(const float* const* inputs, float* const* outputs, int32_t frames) override;
    bool prepareCore(float internalRate, float factor, int32_t internalBlock) override;
    void reset() override;
    int32_t latencySamples() const override { return 0; }
    std::string formatValue(int32_t index, float value) const override;

    // ---- state (tests) ----

    const std::array<float, kVolumeStates>& volumeDecays() const { return m_volumeDecay; }
    const std::array<float, kVolumeStates>& volumeGains() const { return m_volumeGain; }
    const std::array<float, kHiMidStates>& hiMidDecays() const { return m_hiMidDecay; }
    const std::array<float, kLoMidStates>& loMidDecays() const { return m_loMidDecay; }
    float masterDecay() const { return m_masterDecay[0]; }
    float masterGain() const { return m_masterGain[0]; }
    const OVN::DSP::Biquad& loCutShelf() const { return m_loCut; }
    const OVN::DSP::Biquad& midContourBell() const { return m_midContour; }
    const OVN::DSP::Biquad& hiBoostShelf() const { return m_hiBoost; }
    const OVN::DSP::Biquad& loMidBell() const { return m_loMidBell; }
    const ToneNetwork& toneNetwork() const { return m_tone; }
    float loMidConditioning() const { return m_loMidCondition; }
    float volumeOffset() const { return m_offset; }
    // Long settle runs (of the four recurrent stages) done by the last settle.
    int longSettleRuns() const { return m_longSettleRuns; }

private:
    void onVolumeChanged();
    void onSwitchesChanged();
    void onHiMidChanged();
    void onLoMidChanged();
    void onToneChanged();
    void settle();

    // One frame of each stage: the output from the vector of the state before the frame,
    // then the state update.
    float volumeStage(float x);
    void volumeStateUpdate(float x);
    float hiMidStage(float x);
    void hiMidStateUpdate(float x);
    float loMidStage(float x);
    void loMidStateUpdate(float x);
    float boostShaper(float x) const;
    float masterStage(float x);
    void masterStateUpdate(float x);

    std::array<float, kVolumeStates> m_volumeState{};
    std::array<float, kHiMidStates> m_hiMidState{};
    std::array<float, kLoMidStates> m_loMidState{};
    std::array<float, kMasterStates> m_masterState{};

    std::array<float, kVolumeStates> m_volumeDecay{};
    std::array<float, kVolumeStates> m_volumeGain{};
    std::array<float, kHiMidStates> m_hiMidDecay{};
    std::array<float, kHiMidStates> m_hiMidGain{};
    std::array<float, kLoMidStates> m_loMidDecay{};
    std::array<float, kLoMidStates> m_loMidGain{};
    std::array<float, kMasterStates> m_masterDecay{};
    std::array<float, kMasterStates> m_masterGain{};

    float m_volumeCondition = 0.5f;
    float m_hiMidCondition = 0.5f;
    float m_loMidCondition = 0.5f;
    float m_boostCondition = 0.5f;
    float m_masterCondition = 0.5f;
    float m_offset = 0.0f;

    OVN::DSP::Biquad m_midContour;
    OVN::DSP::Biquad m_loCut;
    OVN::DSP::Biquad m_hiBoost;
    OVN::DSP::Biquad m_loMidBell;
    SvfPassFilter m_inputLowPass;
    SvfPassFilter m_stageHighPass;
    SvfPassFilter m_outputHighPass;
    ToneNetwork m_tone;

    std::array<float, 10> m_settledValues{};
    std::array<float, kVolumeStates> m_cachedVolume{};
    std::array<float, kHiMidStates> m_cachedHiMid{};
    std::array<float, kLoMidStates> m_cachedLoMid{};
    std::array<float, kMasterStates> m_cachedMaster{};
    int m_longSettleRuns = 0;
};

} // namespace ovn::sonbrix::dsp::devozivarev
