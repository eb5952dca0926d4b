#pragma once
// Four-channel high-gain guitar amplifier core: a "Normal" channel with clean and crunch
// voicings and a bright shelf, an "Overdrive" channel, each voicing a small recurrent network;
// a passive tone stack with master volume simulated as a circuit in double precision; and a
// power stage network conditioned on presence and depth. Mono inside: the two inputs are
// summed and the result written to both outputs. Runs at about 88.2/96 kHz.
//
// Threads: as every modulatable core (process, updateParameters, reset and the change
// callbacks on the audio thread; setParameter on any thread, where it only posts a target
// while the owning effect runs). A channel or voicing change fades the chain to silence,
// switches there and fades back; while the effect is off (jump mode) it switches at once.

#include "cores/filters/SvfPassFilter.h"
#include "cores/filters/SvfShelfFilter.h"
#include "cores/framework/ModulatableDSPCore.h"
#include "cores/framework/SwitchFade.h"
#include "cores/networks/GatedModel2x12.h"
#include "cores/networks/RecurrentModel.h"
#include "cores/tonestacks/ToneStackCircuit.h"
#include "engine/dsp/ParameterRamp.h"

#include <cstdint>
#include <string>

namespace ovn::sonbrix::dsp {

class VodivEver100Core : public ModulatableDSPCore<2, 2, 11> {
public:
    enum Parameter : int32_t {
        kChannel = 0,
        kNormalMode = 1,
        kBright = 2,
        kNormalPreamp = 3,
        kOverdrivePreamp = 4,
        kBass = 5,
        kMiddle = 6,
        kTreble = 7,
        kMaster = 8,
        kPresence = 9,
        kDepth = 10,
    };
    enum ToneLane : int { kBassLane = 0, kMiddleLane = 1, kTrebleLane = 2, kMasterLane = 3 };

    static constexpr int32_t kRampTimeMs = 75;
    static constexpr float kToneRampSeconds = 0.02f;
    // The tone stack follows its smoother every this many samples while it ramps.
    static constexpr int32_t kToneUpdateInterval = 32;
    static constexpr int32_t kRestFrames = 2000;
    static constexpr float kInputScale = 0.5f * 0.25f;
    static constexpr float kOverdriveInputGain = 15.046782f;
    static constexpr float kCrunchInputGain = 15.048164f;
    static constexpr float kCrunchOutputGain = 0.52190953f;
    static constexpr float kCleanInputGain = 15.049004f;
    static constexpr float kCleanOutputGain = 0.47052726f;
    static constexpr float kNormalOutputGain = 1.8f;
    static constexpr float kPowerOutputGain = 0.2326646f;
    static constexpr float kMinimumOutputLevel = 1.5f;
    static constexpr float kMaximumOutputLevel = 40.0f;

    using ToneSmoother = OVN::DSP::ParameterRamp<4>;

    VodivEver100Core();
    ~VodivEver100Core() override = default;

    // ---- the effect-core interface ----

    bool init() override;
    void resetParameters() override;
    void reset() override;
    void updateParameters() override;

    void initCore() override;
    void processCore(const float* const* inputs, float* const* outputs, int32_t frames) override;
    bool prepareCore(float internalRate, float factor, int32_t internalBlock) override;
    int32_t latencySamples() const override { return 0; }

    std::string formatValue(int32_t index, float value) const override;

    // ---- state (tests) ----

    // 2^(-0.9135302 v) by the core's own power-of-two approximation.
    static float brightShelfGainFor(float bright);
    // 1 / sqrt(master pot), limited to 1.5 ... 40.
    static float outputLevelFor(double masterPot);
    bool overdriveSelected() const { return m_overdriveSelected; }
    bool crunchSelected() const { return m_crunchSelected; }
    float fadeGain() const { return m_fade.gain(); }
    bool isFading() const { return m_fade.isFading(); }
    float normalChannelGain() const { return m_normalChannelGain; }
    float normalPreampGain() const { return m_normalPreampGain; }
    float overdriveGain() const { return m_overdriveGain; }
    float outputLevel() const { return m_outputLevel; }
    const SvfShelfFilter& brightShelf() const { return m_brightShelf; }
    const ToneStackCircuit& toneStack() const { return m_toneStack; }
    const ToneSmoother& toneSmoother() const { return m_toneSmoother; }
    const GatedModel2x12& cleanNetwork() const { return m_clean; }
    const GatedModel2x12& crunchNetwork() const { return m_crunch; }
    const RecurrentModel2x8& overdriveNetwork() const { return m_overdrive; }
    const RecurrentModel3x8& powerNetwork() const { return m_power; }

private:
    void onChannelChanged();
    void onBrightChanged();
    void onNormalPreampChanged();
    void onOverdrivePreampChanged();
    void onToneControlsChanged();
    void onPowerControlsChanged();
    // Tone-stack pots (through their tapers) and the output level from four knob values.
    void applyTone(float bass, float middle, float treble, float master);
    void applyToneFromSmoother();
    void takeChannelSelection();

    ToneSmoother m_toneSmoother;

    SwitchFade m_fade;

    GatedModel2x12 m_clean;
    GatedModel2x12 m_crunch;
    RecurrentModel2x8 m_overdrive;
    RecurrentModel3x8 m_power;
    ToneStackCircuit m_toneStack;

    SvfPassFilter m_inputHighPass;
    SvfShelfFilter m_overdriveShelf;
    SvfPassFilter m_postPreampHighPass;
    SvfPassFilter m_outputHighPass;
    SvfPassFilter m_preToneLowPass;
    SvfShelfFilter m_brightShelf;

    float m_normalChannelGain = 1.0f;
    float m_normalPreampGain = 1.0f;
    float m_outputLevel = 1.0f;
    float m_overdriveGain = 1.0f;
    bool m_overdriveSelected = false;
    bool m_crunchSelected = false;
};

} // namespace ovn::sonbrix::dsp
