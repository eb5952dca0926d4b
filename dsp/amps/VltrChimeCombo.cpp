#include "dsp/amps/VltrChimeCombo.h"

#include "dsp/amps/ExpTable.h"
#include "dsp/amps/SpinGuard.h"
#include "dsp/amps/tables/ChimeComboA1atoK2a.h"
#include "dsp/amps/tables/ChimeComboG89toI89.h"
#include "dsp/amps/tables/ChimeComboIntoA1a.h"
#include "dsp/amps/tables/ChimeComboMixtoA5A.h"
#include "dsp/amps/tables/ChimeComboMixtoA5B.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {

// Operating points: solve, bias position, input gain, feedback factor, use feedback.
struct OperatingPoint {
    bool solve;
    float bias, gain, feedback;
    bool useFeedback;
};
constexpr OperatingPoint kPoints[5] = {
    {true, 0.81f, 64.6f, 0.0112727275f, true}, // input stage
    {true, 0.54f, 34.28f, 0.0092f, true},      // brilliant second stage
    {true, 0.49f, 54.3f, 0.0f, true},          // splitter side B
    {true, 0.5f, 53.1f, 0.0f, true},           // splitter side A
    {false, 0.461f, 26.6f, 0.0f, true},        // power tubes
};

constexpr float kPowerBiasVolts = 7.3f;
constexpr float kScreenFactor = 0.056f;

// Rest values of the supply and cathode, per volt of mains.
constexpr float kRestV = 0.6461f, kRestN0 = 0.6319f, kRestN2 = 0.6052f, kRestN3 = 0.5457f, kRestCathode = 0.3554f;

float coefAtPitch(float pitch, float w) { return onePoleCoef(pitchToHz(pitch), w); }

// The volume pots' law: 0 at the bottom, 0.9684 at the top.
float volumeBracket(float x) { return dbToGain(30.0f * x - 30.0f) - 0.0316227749f; }

} // namespace

VltrChimeCombo::~VltrChimeCombo() { deleteTables(); }

VltrChimeCombo::Control VltrChimeCombo::compute(const Knobs& k)
{
    Control c{};
    const float w = k.internalRate > 0.0f ? 6.283f / k.internalRate : 0.0f;
    const float invRate = k.internalRate > 0.0f ? 1.0f / k.internalRate : 0.0f;
    const float t = k.treble, b = k.bass;

    c.targets[0] = c.targets[1] = 0.631f * (1.0f - k.toneCut);
    c.targets[2] = c.targets[3] = 0.631f * k.toneCut;
    c.targets[4] = volumeBracket(k.brilliantVolume) * 1.83606136f;
    c.targets[5] = 0.562f * (0.0292f - 0.02f * t);
    c.targets[6] = volumeBracket(k.normalVolume) * 1.03265548f;
    c.targets[7] = 0.0f;
    const float v = k.brilliantVolume - 0.5f;
    c.targets[8] = -2.12382102f * (v * v - 0.25f);
    c.targets[9] = 0.0839065909f * t * t * t;
    c.targets[10] = 4.4884f * c.targets[5] * b;

    c.trebleCoef = coefAtPitch(86.3f + 27.7f * t * t * t, w);
    c.bassHighPassCoef = coefAtPitch(25.0f - 17.0f * b, w);
    c.bassLowPassCoef = coefAtPitch(73.0f - 24.0f * b, w);

    c.tremoloIncrement = 4.0f * (5.0f * k.tremoloSpeed + 2.0f) * invRate;
    c.tremoloMagnitude = k.tremoloDepth * (k.vt5 ? 10.0f : 50.0f);

    c.rippleIncrement = (k.hz ? 120.0f : 100.0f) * invRate;
    c.mainsVoltage = std::max(1.0f, (k.variac - 0.5f) * 1050.0f + 525.0f);
    const float r = 48.0f * k.response - 24.0f;
    const float sag = -40.0f * (k.sag - 0.5f);
    c.charge = 1000.0f * dbToGain(r * 0.5f - 34.0f + sag) * invRate;
    c.discharge = -0.4149f * 1000.0f * dbToGain(r * 0.5f - 34.0f) * invRate;
    c.c0 = coefAtPitch(r + 2.0f, w);
    c.c2 = coefAtPitch(r - 42.0f, w);
    c.c3 = coefAtPitch(r - 56.0f, w);
    c.biasCoef = 0.11f * k.bias;
    return c;
}

template <class Edit>
void VltrChimeCombo::editKnobs(Edit edit)
{
    SpinGuard guard(m_knobsBusy);
    edit(m_knobs);
    m_control.publish(compute(m_knobs));
}

void VltrChimeCombo::setParamNormalVolume(float x) { editKnobs([x](Knobs& k) { k.normalVolume = x; }); }
void VltrChimeCombo::setParamBrilliantVolume(float x) { editKnobs([x](Knobs& k) { k.brilliantVolume = x; }); }
void VltrChimeCombo::setParamTreble(float x) { editKnobs([x](Knobs& k) { k.treble = x; }); }
void VltrChimeCombo::setParamBass(float x) { editKnobs([x](Knobs& k) { k.bass = x; }); }
void VltrChimeCombo::setParamToneCut(float x) { editKnobs([x](Knobs& k) { k.toneCut = x; }); }
void VltrChimeCombo::setParamTremoloSpeed(float x) { editKnobs([x](Knobs& k) { k.tremoloSpeed = x; }); }
void VltrChimeCombo::setParamTremoloDepth(float x) { editKnobs([x](Knobs& k) { k.tremoloDepth = x; }); }
void VltrChimeCombo::setParamHz(bool on) { editKnobs([on](Knobs& k) { k.hz = on; }); }
void VltrChimeCombo::setParamVariac(float x) { editKnobs([x](Knobs& k) { k.variac = x; }); }
void VltrChimeCombo::setParamSag(float x) { editKnobs([x](Knobs& k) { k.sag = x; }); }
void VltrChimeCombo::setParamResponse(float x) { editKnobs([x](Knobs& k) { k.response = x; }); }
void VltrChimeCombo::setParamBias(float x) { editKnobs([x](Knobs& k) { k.bias = x; }); }
void VltrChimeCombo::setParamVT5Mode(bool on) { editKnobs([on](Knobs& k) { k.vt5 = on; }); }

void VltrChimeCombo::requestSwitch(SwitchRequest request) { m_switchRequest.store(request, std::memory_order_release); }

void VltrChimeCombo::pickUp()
{
    m_speaker.pickUp();
    if (const Control* c = m_control.take()) {
        for (int i = 0; i < kSwitchLane; ++i)
            m_ramp.target[i] = c->targets[i];
        m_ramp.requestUpdate();
        // Switched off: the next switch-on starts from the new settings without a ramp.
        if (switchState() == kOff)
            for (int i = 0; i < kSwitchLane; ++i) {
                m_ramp.current[i] = m_ramp.target[i];
                m_ramp.increment[i] = 0.0f;
            }
        m_c2[1] = c->trebleCoef;
        m_c1[1] = c->bassHighPassCoef;
        m_c2[2] = c->bassLowPassCoef;
        m_tremoloIncrement = c->tremoloIncrement;
        m_tremoloMagnitude = c->tremoloMagnitude;
        if (m_tremoloMagnitude != 0.0f) {
            if (!m_tremoloOn)
                m_tremoloPhase = 0.0f;
            m_tremoloOn = true;
            m_tremoloAmplitude = std::copysign(m_tremoloMagnitude, m_tremoloAmplitude);
        } else {
            m_tremoloOn = false;
            m_tremoloAmplitude = std::copysign(0.0f, m_tremoloAmplitude);
        }
        m_rippleIncrement = c->rippleIncrement;
        m_vm = c->mainsVoltage;
        m_charge = c->charge;
        m_discharge = c->discharge;
        m_supplyC0 = c->c0;
        m_supplyC2 = c->c2;
        m_supplyC3 = c->c3;
        m_biasCoef = c->biasCoef;
    }
    const int32_t request = m_switchRequest.exchange(kNoRequest, std::memory_order_acq_rel);
    if (request != kNoRequest) {
        m_ramp.target[kSwitchLane] = (request == kOnFade || request == kOnNow) ? 1.0f : 0.0f;
        m_ramp.requestUpdate();
        if (request == kOnNow || request == kOffNow)
            m_ramp.jumpToTargets();
    }
}

bool VltrChimeCombo::init()
{
    m_ramp.clear();
    deleteTables();
    // Each table is stored as soon as it exists, so a failing allocation leaves nothing
    // behind that release cannot delete.
    m_tables[0] = new WaveShapingTables::ChimeComboIntoA1a();
    m_tables[1] = new WaveShapingTables::ChimeComboA1atoK2a();
    m_tables[2] = new WaveShapingTables::ChimeComboMixtoA5B();
    m_tables[3] = new WaveShapingTables::ChimeComboMixtoA5A();
    m_tables[4] = new WaveShapingTables::ChimeComboG89toI89();
    for (int i = 0; i < 5; ++i) {
        const OperatingPoint& p = kPoints[i];
        m_tables[i]->findOperatingPoint(p.solve, p.bias, p.gain, p.feedback, p.useFeedback);
    }
    for (int i = 0; i < 4; ++i)
        m_stage[i].copyFrom(*m_tables[i]);
    m_power.copyFrom(*m_tables[4]);

    {
        SpinGuard guard(m_knobsBusy);
        m_knobs = Knobs{};
        m_control.publish(compute(m_knobs));
    }
    m_tremoloAmplitude = 25.0f;
    m_tremoloOn = false;
    pickUp();
    m_speaker.configure(1.0f, {false, false, kOutputGain});
    m_speaker.set(SpeakerLoadRecord::kFlatKind, nullptr);
    m_speaker.pickUp();
    m_oversampler.setInputGain(kInputGain);
    return true;
}

void VltrChimeCombo::deleteTables()
{
    for (auto*& table : m_tables) {
        delete table;
        table = nullptr;
    }
}

void VltrChimeCombo::release() { deleteTables(); }

void VltrChimeCombo::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_internalRate = 4.0f * sampleRate;
    m_w = 6.283f / m_internalRate;
    m_ramp.prepare(m_internalRate, 4 * blockSize);

    const float w = m_w;
    m_couplingCoef[0] = m_couplingCoef[1] = coefAtPitch(-20.0f, w);
    m_couplingCoef[2] = m_couplingCoef[3] = coefAtPitch(-15.0f, w);
    m_plateCoef[0] = coefAtPitch(115.0f, w);
    m_plateCoef[1] = coefAtPitch(130.0f, w);
    m_plateCoef[2] = coefAtPitch(131.0f, w);
    m_plateCoef[3] = coefAtPitch(130.0f, w);
    m_feedbackStateCoef[0] = coefAtPitch(-19.0f, w);
    m_feedbackStateCoef[1] = coefAtPitch(-9.0f, w);
    m_feedbackStateCoef[2] = m_feedbackStateCoef[3] = coefAtPitch(74.0f, w);
    m_c1[0] = coefAtPitch(72.0f, w);
    m_c1[2] = coefAtPitch(0.0f, w);
    m_c1[3] = 0.0f;
    m_c2[0] = coefAtPitch(122.0f, w);
    m_c2[3] = 1.0f;
    m_splitterCoef = coefAtPitch(27.0f, w);
    m_cathodeCoef = coefAtPitch(8.0f, w);
    m_outputCurrentCoef = coefAtPitch(124.0f, w);
    m_outputHighPassCoef = coefAtPitch(-40.0f, w);

    {
        SpinGuard guard(m_knobsBusy);
        m_knobs.internalRate = m_internalRate;
        m_control.publish(compute(m_knobs));
    }
    pickUp();
    m_speaker.configure(m_internalRate / 3.14159265f, {false, false, kOutputGain});
}

void VltrChimeCombo::resetEffect()
{
    pickUp();
    m_oversampler.reset();
    m_speaker.reset();
    for (int i = 0; i < 4; ++i)
        m_stageIn[i] = m_coupling[i] = m_plate[i] = m_feedback[i] = m_t1[i] = m_t2[i] = 0.0f;
    m_splitterState[0] = m_splitterState[1] = 0.0f;
    m_outputCurrent = 0.0f;
    m_outputHighPass = 0.0f;
    m_v = kRestV * m_vm;
    m_n0 = kRestN0 * m_vm;
    m_n2 = kRestN2 * m_vm;
    m_n3 = kRestN3 * m_vm;
    m_velocity = 1.0f;
    m_cathode = kRestCathode * m_vm;
    m_supplyScale[0] = m_n2;
    m_supplyScale[1] = m_n3;
    m_supplyScale[2] = m_supplyScale[3] = m_n0;
    for (int i = 0; i < 4; ++i)
        m_supplyReciprocal[i] = 1.0f / m_supplyScale[i];
    m_vReciprocal = 1.0f / m_v;
    m_ripple = 0.0f;
    m_tremoloPhase = 0.0f;
}

void VltrChimeCombo::switchOn(bool fade) { requestSwitch(fade ? kOnFade : kOnNow); }
void VltrChimeCombo::switchOffEffect(bool fade) { requestSwitch(fade ? kOffFade : kOffNow); }

void VltrChimeCombo::updateControl()
{
    pickUp();
    if (m_ramp.update())
        endFadeOut();
}

inline void VltrChimeCombo::internalSample(float u, float& result)
{
    const float* lane = m_ramp.current;

    // Stage step: input triode, brilliant second stage, both splitter sides. Lanes 1-3 take
    // what the tone network left at the previous internal sample.
    const float in[4] = {u, m_stageIn[1], m_stageIn[2], m_stageIn[3]};
    float y[4];
    for (int k = 0; k < 4; ++k) {
        const float h = in[k] - m_coupling[k];
        m_coupling[k] += m_couplingCoef[k] * h;
        const float position = h * m_supplyReciprocal[k] * m_stage[k].scale + m_stage[k].offset +
                               m_stage[k].feedback * m_feedback[k];
        y[k] = m_stage[k].lookup(position);
        m_plate[k] += m_plateCoef[k] * (y[k] * m_supplyScale[k] - m_plate[k]);
    }
    const float source[4] = {y[0], y[1], m_plate[2], m_plate[3]};
    for (int k = 0; k < 4; ++k)
        m_feedback[k] += m_feedbackStateCoef[k] * (source[k] - m_feedback[k]);

    // Tone cut: direct and 587 Hz low-passed splitter plates.
    const float mB = lane[0] * m_plate[2] + lane[2] * m_feedback[2];
    const float mA = lane[1] * m_plate[3] + lane[3] * m_feedback[3];

    // Tone network.
    const float a0 = m_plate[0], a1 = m_plate[1];
    const float d = m_t2[3];
    const float e1[4] = {a0 - m_t1[0], a1 - m_t1[1], d - m_t1[2], d - m_t1[3]};
    for (int k = 0; k < 4; ++k)
        m_t1[k] += m_c1[k] * e1[k];
    const float e2[4] = {e1[0] - m_t2[0], e1[1] - m_t2[1], e1[1] - m_t2[2], a0 - m_t2[3]};
    for (int k = 0; k < 4; ++k)
        m_t2[k] += m_c2[k] * e2[k];
    const float w0 = lane[4] * e1[0] + lane[8] * e2[0];
    const float w1 = lane[5] * e1[1] + lane[9] * e2[1];
    const float w2 = lane[6] * e1[2] + lane[10] * m_t2[2];
    m_stageIn[1] = w0;
    m_stageIn[2] = m_stageIn[3] = w1 + w2;

    // Power stage: splitter coupling, cathode bias, tremolo on the bias of both tubes.
    float tremolo = 0.0f;
    if (m_tremoloOn) {
        m_tremoloPhase += m_tremoloIncrement;
        if (m_tremoloPhase > 1.0f) {
            m_tremoloPhase -= 2.0f;
            m_tremoloAmplitude = -m_tremoloAmplitude;
        }
        tremolo = (1.0f - m_tremoloPhase * m_tremoloPhase) * m_tremoloAmplitude;
    }
    const float sides[2] = {mB, mA};
    float current[2];
    for (int s = 0; s < 2; ++s) {
        const float z = sides[s] - m_splitterState[s];
        m_splitterState[s] += m_splitterCoef * z;
        const float g = z - m_biasCoef * m_cathode + tremolo;
        const float position =
            m_power.scale * (g + kScreenFactor * m_n0 - kPowerBiasVolts) * m_vReciprocal + m_power.offset;
        current[s] = m_v * m_power.lookup(position);
    }
    const float sum = current[0] + current[1];
    m_cathode += m_cathodeCoef * (sum - m_cathode);
    m_outputCurrent += m_outputCurrentCoef * ((current[0] - current[1]) - m_outputCurrent);

    // Supply: ripple, reservoir, nodes.
    m_ripple += m_rippleIncrement;
    if (m_ripple >= 1.0f)
        m_ripple -= 2.0f;
    m_v += m_discharge * sum + m_charge * std::max(0.0f, m_vm - (m_ripple * m_ripple * m_vm + m_v));
    const float n0 = m_n0, n2 = m_n2;
    m_velocity += m_supplyC0 * (m_v - 0.84f * m_velocity - n0);
    m_n0 = n0 + m_supplyC0 * m_velocity;
    const float out = m_outputCurrent - m_outputHighPass;
    m_outputHighPass += m_outputHighPassCoef * out;
    m_n2 = n2 + m_supplyC2 * (0.96f * n0 - n2);
    m_n3 += m_supplyC3 * (0.91f * n2 - m_n3);
    // The variac floor keeps every node far from zero; the guard covers a collapsed supply.
    m_supplyScale[0] = m_n2;
    m_supplyScale[1] = m_n3;
    m_supplyScale[2] = m_supplyScale[3] = m_n0;
    for (int k = 0; k < 4; ++k)
        m_supplyReciprocal[k] = 1.0f / std::max(m_supplyScale[k], 1e-3f);
    m_vReciprocal = 1.0f / std::max(m_v, 1e-3f);

    result = m_speaker.process(out);
}

void VltrChimeCombo::processBlock(float* const* in, float* const* out, int32_t frames)
{
    pickUp();
    for (int32_t i = 0; i < frames; ++i) {
        const float x = 0.5f * (in[0][i] + in[1][i]);
        float u[AmpOversampler::kFactor];
        m_oversampler.upsample(x, u);
        for (int k = 0; k < AmpOversampler::kFactor; ++k) {
            m_ramp.advance();
            float y;
            internalSample(u[k], y);
            m_oversampler.store(k, y);
        }
        const float wet = m_oversampler.decimate();
        const float result = x + m_ramp.current[kSwitchLane] * (wet - x);
        out[0][i] = result;
        out[1][i] = result;
    }
}

} // namespace OVN::DSP
