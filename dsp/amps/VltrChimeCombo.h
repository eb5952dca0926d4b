#pragma once
// One channel of the chime combo amplifier: input triode, normal and brilliant channels with
// treble and bass network, long-tailed phase splitter with tone cut, cathode-biased push-pull
// power stage with tremolo, rectified mains supply and speaker load, run at four times the
// rack rate. processBlock and updateControl run on the audio thread; the setters and
// setSpeakerLoad on any thread (they publish whole value sets the audio thread picks up);
// the life cycle on the life-cycle thread while the rack does not run the object.

#include "dsp/amps/AmpOversampler.h"
#include "dsp/amps/AmpRamp.h"
#include "dsp/amps/PublishedSet.h"
#include "dsp/amps/SpeakerLoadFilter.h"
#include "dsp/amps/StageLookup.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

namespace WaveShapingTables {
class TableBase;
}

class VltrChimeCombo : public EffectBase {
public:
    static constexpr int kRampLanes = 12;
    static constexpr int kSwitchLane = 11;
    static constexpr float kOutputGain = 0.00042556907f;
    static constexpr float kInputGain = 1.0f;

    VltrChimeCombo() = default;
    ~VltrChimeCombo() override;

    uint32_t timeInfoFlags() const override { return kWantsTempo | kWantsSongPosition; }
    void setTempo(double beatsPerMinute) override { m_beatsPerSecond.store(static_cast<float>(beatsPerMinute / 60.0)); }
    // The tremolo runs at its own speed whatever the song position.
    void setSongPosition(double, bool) override {}

    // Audio thread. in and out are channel pairs (the same pair when processing in place).
    void processBlock(float* const* in, float* const* out, int32_t frames);
    void updateControl();

    // Any thread. kind 27 or no record restores the flat load.
    void setSpeakerLoad(int32_t kind, const SpeakerLoadRecord* record) { m_speaker.set(kind, record); }

    // Any thread; knobs 0..1.
    void setParamNormalVolume(float x);
    void setParamBrilliantVolume(float x);
    void setParamTreble(float x);
    void setParamBass(float x);
    void setParamToneCut(float x);
    void setParamTremoloSpeed(float x);
    void setParamTremoloDepth(float x);
    void setParamHz(bool on);
    void setParamVariac(float x);
    void setParamSag(float x);
    void setParamResponse(float x);
    void setParamBias(float x);
    void setParamVT5Mode(bool on);

    // For tests and meters (audio side).
    const AmpRamp<kRampLanes>& ramp() const { return m_ramp; }
    float beatsPerSecond() const { return m_beatsPerSecond.load(); }
    float reservoirVoltage() const { return m_v; }
    float tremoloAmplitude() const { return m_tremoloAmplitude; }
    bool tremoloOn() const { return m_tremoloOn; }
    float tremoloPhase() const { return m_tremoloPhase; }
    float ripplePhase() const { return m_ripple; }
    float rippleIncrement() const { return m_rippleIncrement; }
    float mainsVoltage() const { return m_vm; }
    const SpeakerLoadFilter& speakerLoad() const { return m_speaker; }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    // The knob positions as the setters leave them (writer side).
    struct Knobs {
        float normalVolume = 0.5f, brilliantVolume = 0.5f, treble = 0.5f, bass = 0.5f, toneCut = 0.5f;
        float tremoloSpeed = 0.5f, tremoloDepth = 0.5f, variac = 0.5f, sag = 0.5f, response = 0.5f;
        float bias = 0.5f;
        bool hz = false, vt5 = false;
        float internalRate = 0.0f; // 0 until the first prepare
    };
    // Everything the knobs decide, handed to the audio thread as one set.
    struct Control {
        float targets[kSwitchLane]; // ramp lanes 0-10
        float trebleCoef, bassHighPassCoef, bassLowPassCoef;
        float tremoloIncrement, tremoloMagnitude;
        float rippleIncrement, mainsVoltage, charge, discharge;
        float c0, c2, c3;
        float biasCoef;
    };
    enum SwitchRequest : int32_t { kNoRequest, kOnFade, kOnNow, kOffFade, kOffNow };

    static Control compute(const Knobs& knobs);
    template <class Edit>
    void editKnobs(Edit edit);
    void pickUp();
    void requestSwitch(SwitchRequest request);
    void deleteTables();
    void internalSample(float u, float& out);

    // Owned stage tables (input stage, second stage, splitter sides B and A, power tubes).
    WaveShapingTables::TableBase* m_tables[5]{};

    // Writer side.
    std::atomic_flag m_knobsBusy = ATOMIC_FLAG_INIT;
    Knobs m_knobs;
    PublishedSet<Control> m_control;
    std::atomic<int32_t> m_switchRequest{kNoRequest};
    std::atomic<float> m_beatsPerSecond{2.0f};

    // Audio side.
    float m_internalRate = 0.0f, m_w = 0.0f;
    AmpRamp<kRampLanes> m_ramp;
    AmpOversampler m_oversampler;
    SpeakerLoadFilter m_speaker;
    StageLane m_stage[4];
    StageLane m_power;
    float m_couplingCoef[4]{}, m_plateCoef[4]{}, m_feedbackStateCoef[4]{};
    float m_c1[4]{}, m_c2[4]{};
    float m_splitterCoef = 0.0f, m_cathodeCoef = 0.0f, m_outputCurrentCoef = 0.0f, m_outputHighPassCoef = 0.0f;
    float m_biasCoef = 0.055f;
    float m_tremoloIncrement = 0.0f, m_tremoloMagnitude = 25.0f, m_tremoloAmplitude = 25.0f, m_tremoloPhase = 0.0f;
    bool m_tremoloOn = true;
    float m_rippleIncrement = 0.0f, m_vm = 525.0f, m_charge = 0.0f, m_discharge = 0.0f;
    float m_supplyC0 = 0.0f, m_supplyC2 = 0.0f, m_supplyC3 = 0.0f;

    // Running state.
    float m_stageIn[4]{}, m_coupling[4]{}, m_plate[4]{}, m_feedback[4]{};
    float m_t1[4]{}, m_t2[4]{};
    float m_splitterState[2]{};
    float m_cathode = 0.0f, m_outputCurrent = 0.0f;
    float m_velocity = 0.0f, m_n0 = 0.0f, m_n2 = 0.0f, m_n3 = 0.0f, m_outputHighPass = 0.0f;
    float m_ripple = 0.0f, m_v = 0.0f, m_vReciprocal = 0.0f;
    float m_supplyScale[4]{}, m_supplyReciprocal[4]{};
};

} // namespace OVN::DSP
