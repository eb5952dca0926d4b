#pragma once
// One channel of the tweed lux amplifier: preamp triode, two-volume one-tone passive network,
// second triode, split-load phase inverter, push-pull power pair with a shared cathode-bias
// node, grid-conduction follower and bias mismatch, mains supply with screen and plate nodes,
// run at four times the rack rate; speaker load at the host rate. processBlock and
// updateControl run on the audio thread; the setters and setSpeakerLoad on any thread (they
// publish whole value sets the audio thread picks up); the life cycle on the life-cycle
// thread while the rack does not run the object.

#include "dsp/amps/AmpOversampler.h"
#include "dsp/amps/AmpRamp.h"
#include "dsp/amps/PublishedSet.h"
#include "dsp/amps/SpeakerLoadFilter.h"
#include "dsp/amps/StageLookup.h"
#include "dsp/amps/VorarOzeToneFit.h"
#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

namespace WaveShapingTables {
class TableBase;
}

class VltrVorarOze : public EffectBase {
public:
    static constexpr int kRampLanes = 20;
    static constexpr int kSwitchLane = 4;
    static constexpr float kInputGain = 1.2589254f;
    static constexpr float kOutputConstant = 0.00196376722f;

    VltrVorarOze() = default;
    ~VltrVorarOze() override;

    // Audio thread. in and out are channel pairs (the same pair when processing in place).
    void processBlock(float* const* in, float* const* out, int32_t frames);
    void updateControl();

    // Any thread. kind 27 or no record restores the flat load.
    void setSpeakerLoad(int32_t kind, const SpeakerLoadRecord* record) { m_speaker.set(kind, record); }

    // Any thread; knobs 0..1.
    void setParamVolBright(float x);
    void setParamVolNormal(float x);
    void setParamTone(float x);
    void setParamVariac(float x);
    void setParamSag(float x);
    void setParamResponse(float x);
    void setParamBias(float x);
    void setParamHz(bool on);

    // For tests and meters (audio side).
    const AmpRamp<kRampLanes>& ramp() const { return m_ramp; }
    float mainsVoltage() const { return m_vm; }
    float variacSetting() const { return m_variac; }
    float plateScale() const { return m_plateScale; }
    float cathodeNode() const { return m_v1; }
    float outputNode(int i) const { return m_o[i]; }
    float follower() const { return m_j0; }
    const SpeakerLoadFilter& speakerLoad() const { return m_speaker; }

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    // Knob positions and the tone network's volume-derived intermediates (writer side).
    struct Knobs {
        float volBright = 0.5f, volNormal = 0.5f, tone = 0.5f;
        float variac = 0.5f, sag = 0.5f, response = 0.5f, bias = 0.5f;
        bool hz = false;
        float internalRate = 0.0f; // 0 until the first prepare
        VorarOzeToneFit::Intermediates normal{}, bright{};
    };
    struct Control {
        float targets[kRampLanes]; // every lane but the output switch
        float variac, charge, discharge;
        float c2Coef, o2Coef, o3Coef;
        float biasWeight, phaseIncrement;
    };
    enum SwitchRequest : int32_t { kNoRequest, kOnFade, kOnNow, kOffFade, kOffNow };

    static Control compute(const Knobs& knobs);
    template <class Edit>
    void editKnobs(Edit edit);
    void pickUp();
    void deleteTables();
    void setMains(float volts);
    float internalSample(float u);

    WaveShapingTables::TableBase* m_tables[5]{};

    // Writer side.
    std::atomic_flag m_knobsBusy = ATOMIC_FLAG_INIT;
    Knobs m_knobs;
    PublishedSet<Control> m_control;
    std::atomic<int32_t> m_switchRequest{kNoRequest};

    // Audio side.
    float m_internalRate = 0.0f, m_t = 0.0f, m_w = 0.0f;
    AmpRamp<kRampLanes> m_ramp;
    AmpOversampler m_oversampler;
    SpeakerLoadFilter m_speaker;
    StageLane m_stage[4]; // stage 1, stage 2, splitter N, splitter P
    StageLane m_powerA, m_powerB;
    float m_inputCouplingCoef = 0.0f, m_cathodeCoef = 0.0f, m_c2Coef = 0.0f;
    float m_driveCouplingCoef = 0.0f, m_feedbackCoef[2]{};
    float m_k0 = 0.0f, m_k1 = 0.0f, m_o0Coef = 0.0f, m_o1Coef = 0.0f, m_o2Coef = 0.0f, m_o3Coef = 0.0f;
    float m_variac = 595.0f, m_vm = 595.0f, m_plateScale = 2.0742857f;
    float m_charge = 0.0f, m_discharge = 0.0f, m_biasWeight = -0.25f, m_phaseIncrement = 0.0f;

    // Running state.
    float m_inputCoupling = 0.0f, m_c1 = 0.0f, m_c2 = 0.0f;
    float m_v1 = 0.0f, m_v2 = 0.0f, m_v3 = 0.0f;
    float m_e2 = 0.0f, m_e3 = 0.0f;
    float m_toneOut = 0.0f, m_splitterDrive = 0.0f;
    float m_d0 = 0.0f, m_d1 = 0.0f, m_shelfN = 0.0f, m_shelfB = 0.0f; // high-pass states
    float m_h[4]{};
    float m_j2 = 0.0f, m_brightHighPass = 0.0f;
    float m_splitterCoupling = 0.0f, m_driveP = 0.0f, m_driveN = 0.0f;
    float m_j0 = 0.0f;
    float m_phase = 0.0f, m_vr = 0.0f;
    float m_o[4]{};
};

} // namespace OVN::DSP
