#pragma once
// Combo guitar amplifier core: an input-stage recurrent network, a bright filter with a
// movable corner, a built-in tremolo (tempo-syncable) or vibrato, then the volume control and
// an output-stage recurrent network conditioned on the tone-cut setting. Mono inside: the two
// inputs are summed and the result written to both outputs. Runs at about 88.2/96 kHz.
//
// Threads: as every modulatable core (process, updateParameters, reset and the change
// callbacks on the audio thread; setParameter on any thread). The effect selector and the
// bright switch would click if switched mid-signal: while the owning effect runs, a change is
// handed to the audio thread, which fades the output to silence, switches there and fades
// back; while it is off (jump mode) the switch is made at once on the calling thread.

#include "cores/filters/SvfPassFilter.h"
#include "cores/framework/ModulatableDSPCore.h"
#include "cores/framework/SwitchFade.h"
#include "cores/networks/GatedModel2x12.h"
#include "cores/networks/RecurrentModel.h"
#include "dsp/tempo/LFOHelper.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace ovn::sonbrix::dsp {

class ComboAmpCore : public ModulatableDSPCore<2, 2, 9> {
public:
    // Filter states that decay on silence are set to 0 before they reach the subnormal range,
    // where arithmetic is slow.
    static constexpr float kTinyState = SvfPassFilter::kTinyState;
    static float flushTiny(float x) { return SvfPassFilter::flushTiny(x); }

    enum Parameter : int32_t {
        kVolume = 0,
        kCut = 1,
        kBrilliance = 2,
        kBrillianceFrequency = 3,
        kDepth = 4,
        kVibratoSpeed = 5,
        kTremoloSpeed = 6,
        kEffectSelector = 7,
        kTempoSync = 8,
    };
    enum EffectMode : int32_t { kTremolo = 0, kOff = 1, kVibrato = 2, kNotChosen = 3 };

    static constexpr int32_t kRampTimeMs = 75;
    static constexpr int kOutputStageUnits = GatedModel2x12::kUnits;
    // Steps of both networks on silence that bring them to their rest state.
    static constexpr int kRestStateSteps = 8000;
    static constexpr float kInputScale = 0.5f * 9.726149f;
    static constexpr float kInputStageGain = 2.173908f;
    static constexpr float kDriveScale = 0.32483697f;
    static constexpr float kOutputStageGain = 0.13733274f;
    static constexpr float kInputHighPassHz = 15.0f;
    static constexpr float kOutputHighPassHz = 25.0f;
    static constexpr double kBrightCapacitor = 3.474903474903475e-10;
    static constexpr double kBrightShuntResistor = 500000.0;
    static constexpr double kBrightShuntCapacitor = 1e-8;
    static constexpr double kBrightPotResistor = 500000.0;

    // Phase-shifting network of the vibrato: four fixed second-order sections in two pairs,
    // crossfaded by a triangle oscillator at 5 to 9 Hz. Audio thread.
    class Vibrato {
    public:
        struct Section {
            float b0, b1, b2, a0, a1, a2;
            float s1 = 0.0f;
            float s2 = 0.0f;
            // Transposed direct form II.
            float run(float v)
            {
                const float y = b0 * v + s1;
                s1 = flushTiny(b1 * v - a1 * y + s2);
                s2 = flushTiny(b2 * v - a2 * y);
                return y;
            }
        };

        Vibrato();
        float process(float x);
        void clear();
        void setRate(float hz, float internalRate);
        void setInverseRate(float inverseRate) { m_inverseRate = inverseRate; }

        float rate() const { return m_rateHz; }
        float phase() const { return m_phase; }
        float phaseIncrement() const { return m_increment; }
        const Section& section(int i) const { return m_sections[i]; }

    private:
        // 1a, 1b, 2a, 2b.
        Section m_sections[4];
        float m_startPhase = 0.0f;
        float m_phase = 0.0f;
        float m_increment = 0.0f;
        float m_inverseRate = 0.0f;
        float m_rateHz = 7.0f;
        std::function<float(float)> m_waveform;
    };

    using HighPass = SvfPassFilter;

    ComboAmpCore();
    ~ComboAmpCore() override = default;

    // ---- the effect-core interface ----

    void resetParameters() override;
    void reset() override;
    void updateParameters() override;
    void setParameter(int32_t index, float value) override;
    bool usesTempo() const override { return true; }
    void setTempo(double bpm) override;
    bool usesSongPosition() const override { return true; }
    void setSongPosition(double quarterNotes, bool playing) override;

    void initCore() override;
    void processCore(const float* const* inputs, float* const* outputs, int32_t frames) override;
    bool prepareCore(float internalRate, float factor, int32_t internalBlock) override;
    int32_t latencySamples() const override { return 0; }

    std::string formatValue(int32_t index, float value) const override;

    // The tremolo knob position that gives the oscillator's present rate in its present mode;
    // the owner sends it back as "Tremolo Speed" after switching "Tempo Sync".
    double getTremoloSpeedNormalized() const;

    // ---- state (tests) ----

    static float driveGainFor(float volume);
    static float outputGainFor(float volume);
    static int32_t modeFor(float selector);
    float driveGain() const { return m_driveGain; }
    float outputGain() const { return m_outputGain; }
    int32_t effectMode() const { return m_effectMode.load(std::memory_order_relaxed); }
    bool brillianceActive() const { return m_brillianceActive.load(std::memory_order_relaxed); }
    float fadeGain() const { return m_fade.gain(); }
    float fadeTarget() const { return m_fade.target(); }
    float fadeCoefficient() const { return m_fade.coefficient(); }
    bool isFading() const { return m_fade.isFading(); }
    bool isSwitchPending() const { return m_fade.isSwitchPending(); }
    float tremoloDryLevel() const { return m_tremoloDry; }
    double brightPole() const { return m_brightPole; }
    double brightZero() const { return m_brightZero; }
    double brightResistance() const { return m_brightResistance; }
    const Vibrato& vibrato() const { return m_vibrato; }
    const OVN::DSP::LFOHelper& tremolo() const { return m_tremolo; }
    const HighPass& inputHighPass() const { return m_inputHighPass; }
    const HighPass& outputHighPass() const { return m_outputHighPass; }
    const RecurrentModel1x8& inputStage() const { return m_inputStage; }
    const GatedHead14x8& outputHead() const { return m_outputStage.head(); }
    const GatedRecurrentCell2x12& outputCell() const { return m_outputStage.cell(); }
    float restStateCut() const { return m_restCut; }
    int32_t restStateComputations() const { return m_restComputations; }

private:
    void onVolumeChanged();
    void onCutChanged();
    void onBrillianceFrequencyChanged();
    void onModulationChanged();
    void updateBrightCoefficients();
    void clearBrightState();

    // A change of the selector or the bright switch: at once, or by a fade through silence.
    void evaluateSwitch();
    void startFade();
    // The selector's mode and the bright switch from their last set values, at once.
    void applySwitch();
    void applyMode(int32_t mode);
    void applyBrilliance(bool on);

    void computeRestState();
    void settleToRestState();

    float m_driveGain = 0.5f;
    float m_outputGain = 1.0f;
    std::atomic<int32_t> m_effectMode{kNotChosen};
    std::atomic<bool> m_brillianceActive{false};
    // A switch asked for while the effect runs, taken by the audio thread.
    std::atomic<bool> m_switchRequest{false};

    SwitchFade m_fade;

    RecurrentModel1x8 m_inputStage;
    // Conditioned on the tone-cut value.
    GatedModel2x12 m_outputStage;

    float m_restInputState[RecurrentModel1x8::kUnits] = {};
    float m_restOutputState[kOutputStageUnits] = {};
    float m_restCut = 0.5f;
    int32_t m_restComputations = 0;

    HighPass m_inputHighPass;
    HighPass m_outputHighPass;
    Vibrato m_vibrato;
    float m_tremoloDry = 0.5f;
    OVN::DSP::LFOHelper m_tremolo{true};

    double m_brightRate = 1.0;
    double m_brightResistance = kBrightPotResistor;
    double m_brightPole = 1.0;
    double m_brightZero = 1.0;
    double m_brightY1 = 0.0;
    double m_brightX1 = 0.0;
};

} // namespace ovn::sonbrix::dsp
