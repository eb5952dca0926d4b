#include "dsp/amps/VltrVorarOze.h"

#include "dsp/amps/ExpTable.h"
#include "dsp/amps/SpinGuard.h"
#include "dsp/amps/tables/VorarOzePowerTube.h"
#include "dsp/amps/tables/VorarOzeSplitterN.h"
#include "dsp/amps/tables/VorarOzeSplitterP.h"
#include "dsp/amps/tables/VorarOzeStage1.h"
#include "dsp/amps/tables/VorarOzeStage2.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {

struct OperatingPoint {
    bool solve;
    float point, gain, feedback;
    bool useFeedback;
};
// Tables in creation order: stage 1, stage 2, splitter P, splitter N, power tube.
constexpr OperatingPoint kPoints[5] = {
    {true, 0.658f, 21.6271858f, 0.0164f, true},
    {true, 1.011f, 71.6143417f, 0.015f, true},
    {true, 0.658f, 1.9498446f, 0.0f, true},
    {true, 0.456f, 3.08318806f, 0.0f, true},
    {false, 0.355354309f, 0.021937374f, 0.0f, true},
};

constexpr float kBiasMismatch = 1.0253267f;
constexpr float kScreenDrive = 0.148648649f;
constexpr float kScreenLimit = 40.0f, kScreenLoad = 0.08f, kScreenDrop = 35.0f, kScreenExcessDrop = 0.8f;
constexpr float kScreenNodeScale = 0.74f;
constexpr float kPlateOffset = -484.0f;
constexpr float kVolumeKnee = 0.045f;
constexpr double kKneeShare = 0.500343706702105;
// Below this the volume pot's source resistance is the driving plate's.
constexpr double kMinSourceShare = 0.02;
constexpr float kMinVariac = 5.0f;
constexpr float kVariacGlidePerBlock = 0.5f;

float coefAtPitch(float pitch, float w) { return onePoleCoef(pitchToHz(pitch), w); }

float plateScaleFor(float vm) { return 726.0f / std::max(50.0f, 0.5882353f * vm); }

double clampCoef(double t, double timeConstant) { return std::min(1.0, t / std::max(timeConstant, 1e-12)); }

// The shelf of a channel's volume dial (1..12) and its pitch; above dial 11 it blends into
// the tone-dependent amount and follows the tone dial.
void shelf(double dial, double toneDial, double& amount, double& pitch)
{
    auto shelfAt = [](double x) {
        if (x >= 5.81310944622567)
            return 0.0;
        return static_cast<double>(
                   dbToGain(static_cast<float>((((-1.4708 * x + 27.125) * x - 184.28) * x + 548.32) * x -
                                               609.0611761333498))) -
               1.0;
    };
    const double f = toneDial;
    const double u = ((((((((-1.7566e-6 * f + 8.4523e-5) * f - 0.0017116) * f + 0.018956) * f - 0.12541) * f +
                         0.51442) * f - 1.3599) * f + 2.5247) * f - 2.2208) - 1.0;
    amount = shelfAt(dial);
    pitch = 49.0 - 5.0 * dial;
    if (dial >= 11.0) {
        amount = shelfAt(dial) * (12.0 - dial) + (dial - 11.0) * u;
        pitch = f < 5.0 ? 104.666664 - 22.0 * f / 3.0 : (f > 10.0 ? 26.5 * f - 197.0 : 68.0);
    }
}

} // namespace

VltrVorarOze::~VltrVorarOze() { deleteTables(); }

VltrVorarOze::Control VltrVorarOze::compute(const Knobs& k)
{
    Control c{};
    const double rate = k.internalRate;
    const double T = rate > 0.0 ? 1.0 / rate : 0.0;
    const float w = static_cast<float>(6.283 * T);
    float* L = c.targets;

    const double n = VorarOzeToneFit::taper(k.volNormal);
    const double b = VorarOzeToneFit::taper(k.volBright);
    const double t = VorarOzeToneFit::taper(k.tone);

    // Volume parts: channel shares, source resistances, input couplings (1 MOhm x 100 nF).
    const double sb = k.volBright > kVolumeKnee ? 1.0 / (2.0 - b) : k.volBright / kVolumeKnee * kKneeShare;
    const double sn = k.volNormal > kVolumeKnee ? 1.0 / (2.0 - n) : k.volNormal / kVolumeKnee * kKneeShare;
    const double qb = std::max((1.0 - b) / (2.0 - b), kMinSourceShare);
    const double qn = std::max((1.0 - n) / (2.0 - n), kMinSourceShare);
    L[19] = static_cast<float>(clampCoef(T, qb * 0.00065));
    L[1] = static_cast<float>(clampCoef(T, 0.1 * b));
    L[0] = static_cast<float>(clampCoef(T, 0.1 * n));

    // Normal-tone part.
    double nv[4];
    VorarOzeToneFit::evaluate(k.normal, 4, t, nv);
    const double m0 = nv[0], v = nv[1];
    const double tau1 = std::max(0.001, 1.0 / std::max(nv[2], 1e-6));
    const double tau2 = std::max(0.001, nv[3]);
    const double a = std::max(0.001, 1.0 - (m0 + v));
    L[8] = static_cast<float>(clampCoef(T, qn * 0.00515 * tau1));
    L[9] = static_cast<float>(clampCoef(T, qn * 0.00065 * tau2));
    L[16] = static_cast<float>(clampCoef(T, a * qn * 0.00015));
    L[12] = static_cast<float>(sn * m0);
    L[13] = static_cast<float>(sn * v);
    L[17] = static_cast<float>(sn * a);

    // Bright-tone part.
    double bv[3];
    VorarOzeToneFit::evaluate(k.bright, 3, t, bv);
    const double inverseM = std::max(bv[0], 0.0001); // 1/m, floored
    const double tau3 = std::max(0.001, 1.0 / std::max(bv[1], 1e-6));
    const double tau4 = std::max(0.001, bv[2]);
    L[10] = static_cast<float>(clampCoef(T, qb * 0.00515 * tau3));
    L[11] = static_cast<float>(clampCoef(T, qb * 0.00015 * tau4));
    L[14] = static_cast<float>(sb * inverseM);
    L[15] = static_cast<float>(sb * (1.0 - inverseM));
    const double q1 = ((((((-12.275019 * t + 32.677273) * t - 33.96772) * t + 17.277428) * t - 4.716695) * t +
                        0.61918443) * t - 1.0394199);
    const double q2 = ((((((8.919956 * t - 25.889818) * t + 29.557827) * t - 16.745663) * t + 5.2183247) * t -
                        0.8572421) * t + 1.0213373);
    L[18] = static_cast<float>(sb * (q1 * b + q2));

    // Dial part.
    const double g = std::max(2.0, 11.0 * k.volNormal + 1.0);
    const double d = std::max(2.0, 11.0 * k.volBright + 1.0);
    const double f = std::max(2.0, 11.0 * k.tone + 1.0);
    double amount, pitch;
    shelf(g, f, amount, pitch);
    L[6] = static_cast<float>(amount);
    L[2] = coefAtPitch(static_cast<float>(pitch), w);
    shelf(d, f, amount, pitch);
    L[7] = static_cast<float>(amount);
    L[3] = coefAtPitch(static_cast<float>(pitch), w);
    L[5] = 0.0f;

    // Supply.
    c.variac = std::max(kMinVariac, 1190.0f * (k.variac - 0.5f) + 595.0f);
    const float r = 48.0f * k.response - 24.0f;
    const float sag = -40.0f * (k.sag - 0.5f);
    c.charge = static_cast<float>(1000.0 * dbToGain(sag + r * 0.5f - 28.0f) * T);
    c.discharge = static_cast<float>(-1000.0 * dbToGain(r * 0.5f - 26.0f) * T);
    c.c2Coef = coefAtPitch(r - 53.0f, w);
    c.o2Coef = coefAtPitch(r - 27.0f, w);
    c.o3Coef = coefAtPitch(r - 24.0f, w);
    c.biasWeight = -0.5f * k.bias;
    c.phaseIncrement = static_cast<float>((k.hz ? 120.0 : 100.0) * T);
    return c;
}

template <class Edit>
void VltrVorarOze::editKnobs(Edit edit)
{
    SpinGuard guard(m_knobsBusy);
    edit(m_knobs);
    m_control.publish(compute(m_knobs));
}

void VltrVorarOze::setParamVolBright(float x)
{
    editKnobs([x](Knobs& k) {
        k.volBright = x;
        k.bright = VorarOzeToneFit::brightFromVolume(VorarOzeToneFit::taper(x));
    });
}
void VltrVorarOze::setParamVolNormal(float x)
{
    editKnobs([x](Knobs& k) {
        k.volNormal = x;
        k.normal = VorarOzeToneFit::normalFromVolume(VorarOzeToneFit::taper(x));
    });
}
void VltrVorarOze::setParamTone(float x) { editKnobs([x](Knobs& k) { k.tone = x; }); }
void VltrVorarOze::setParamVariac(float x) { editKnobs([x](Knobs& k) { k.variac = x; }); }
void VltrVorarOze::setParamSag(float x) { editKnobs([x](Knobs& k) { k.sag = x; }); }
void VltrVorarOze::setParamResponse(float x) { editKnobs([x](Knobs& k) { k.response = x; }); }
void VltrVorarOze::setParamBias(float x) { editKnobs([x](Knobs& k) { k.bias = x; }); }
void VltrVorarOze::setParamHz(bool on) { editKnobs([on](Knobs& k) { k.hz = on; }); }

void VltrVorarOze::setMains(float volts)
{
    m_vm = volts;
    m_plateScale = plateScaleFor(volts);
}

void VltrVorarOze::pickUp()
{
    m_speaker.pickUp();
    if (const Control* c = m_control.take()) {
        for (int i = 0; i < kRampLanes; ++i)
            if (i != kSwitchLane)
                m_ramp.target[i] = c->targets[i];
        m_ramp.requestUpdate();
        const bool off = switchState() == kOff;
        if (off)
            for (int i = 0; i < kRampLanes; ++i)
                if (i != kSwitchLane) {
                    m_ramp.current[i] = m_ramp.target[i];
                    m_ramp.increment[i] = 0.0f;
                }
        m_variac = c->variac;
        if (off)
            setMains(m_variac);
        m_charge = c->charge;
        m_discharge = c->discharge;
        m_c2Coef = c->c2Coef;
        m_o2Coef = c->o2Coef;
        m_o3Coef = c->o3Coef;
        m_biasWeight = c->biasWeight;
        m_phaseIncrement = c->phaseIncrement;
    }
    const int32_t request = m_switchRequest.exchange(kNoRequest, std::memory_order_acq_rel);
    if (request != kNoRequest) {
        m_ramp.target[kSwitchLane] = (request == kOnFade || request == kOnNow) ? 1.0f : 0.0f;
        m_ramp.requestUpdate();
        if (request == kOnNow || request == kOffNow)
            m_ramp.jumpToTargets();
    }
}

bool VltrVorarOze::init()
{
    m_ramp.clear();
    deleteTables();
    m_tables[0] = new WaveShapingTables::VorarOzeStage1();
    m_tables[1] = new WaveShapingTables::VorarOzeStage2();
    m_tables[2] = new WaveShapingTables::VorarOzeSplitterP();
    m_tables[3] = new WaveShapingTables::VorarOzeSplitterN();
    m_tables[4] = new WaveShapingTables::VorarOzePowerTube();
    for (int i = 0; i < 5; ++i) {
        const OperatingPoint& p = kPoints[i];
        m_tables[i]->findOperatingPoint(p.solve, p.point, p.gain, p.feedback, p.useFeedback);
    }
    m_stage[0].copyFrom(*m_tables[0]);
    m_stage[0].scale *= kInputGain;
    m_stage[1].copyFrom(*m_tables[1]);
    m_stage[2].copyFrom(*m_tables[3]);
    m_stage[3].copyFrom(*m_tables[2]);
    m_stage[2].feedback = m_stage[3].feedback = 0.0f;
    m_powerA.copyFrom(*m_tables[4]);
    m_powerB = m_powerA;
    // Tube B sits 2.5 % further along the table: the pair's bias mismatch.
    const float centre = static_cast<float>(m_tables[4]->centreIndex());
    m_powerB.offset = (m_powerA.offset + centre) * kBiasMismatch - centre;

    m_speaker.configure(1.0f, {false, true, kOutputConstant});
    m_speaker.set(SpeakerLoadRecord::kFlatKind, nullptr);
    {
        SpinGuard guard(m_knobsBusy);
        Knobs k;
        k.internalRate = m_knobs.internalRate;
        k.normal = VorarOzeToneFit::normalFromVolume(VorarOzeToneFit::taper(k.volNormal));
        k.bright = VorarOzeToneFit::brightFromVolume(VorarOzeToneFit::taper(k.volBright));
        m_knobs = k;
        m_control.publish(compute(m_knobs));
    }
    pickUp();
    setMains(m_variac);
    m_oversampler.setInputGain(1.0f);
    return true;
}

void VltrVorarOze::deleteTables()
{
    for (auto*& table : m_tables) {
        delete table;
        table = nullptr;
    }
}

void VltrVorarOze::release() { deleteTables(); }

void VltrVorarOze::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_internalRate = 4.0f * sampleRate;
    m_t = 1.0f / m_internalRate;
    m_w = 6.283f * m_t;
    m_ramp.prepare(m_internalRate, 4 * blockSize);
    m_inputCouplingCoef = coefAtPitch(-50.0f, m_w);
    m_cathodeCoef = coefAtPitch(20.0f, m_w);
    m_driveCouplingCoef = coefAtPitch(-2.0f, m_w);
    m_feedbackCoef[0] = coefAtPitch(-1.0f, m_w);
    m_feedbackCoef[1] = coefAtPitch(-11.0f, m_w);
    m_k0 = std::min(1.0f, 45.4545441f * m_t);
    m_k1 = std::min(1.0f, 6666.6665f * m_t);
    m_o0Coef = coefAtPitch(-20.0f, m_w);
    m_o1Coef = std::min(1.0f, 16000.0f * m_w);
    {
        SpinGuard guard(m_knobsBusy);
        m_knobs.internalRate = m_internalRate;
        m_control.publish(compute(m_knobs));
    }
    pickUp();
    m_speaker.configure(sampleRate / 3.14159265f, {false, true, kOutputConstant});
}

void VltrVorarOze::resetEffect()
{
    pickUp();
    const float s = m_vm / 595.0f;
    m_vr = 339.43399f * s;
    m_phase = -0.239235088f;
    m_v1 = -20.5216007f * s;
    m_v2 = 231.209f * s;
    m_v3 = 240.908005f * s;
    m_c1 = -20.6093998f * s;
    m_c2 = 231.501007f * s;
    m_inputCoupling = 0.0f;
    m_o[0] = 1.64320004f * s;
    m_o[1] = 1.63308001f * s;
    m_o[2] = 312.440002f * s;
    m_o[3] = 349.471008f * s;
    m_e2 = m_e3 = m_toneOut = m_splitterDrive = 0.0f;
    m_d0 = m_d1 = m_shelfN = m_shelfB = 0.0f;
    for (float& h : m_h)
        h = 0.0f;
    m_j2 = m_brightHighPass = m_splitterCoupling = m_driveP = m_driveN = m_j0 = 0.0f;
    m_oversampler.reset();
    m_speaker.reset();
}

void VltrVorarOze::switchOn(bool fade) { m_switchRequest.store(fade ? kOnFade : kOnNow, std::memory_order_release); }
void VltrVorarOze::switchOffEffect(bool fade)
{
    m_switchRequest.store(fade ? kOffFade : kOffNow, std::memory_order_release);
}

void VltrVorarOze::updateControl()
{
    pickUp();
    if (m_ramp.update())
        endFadeOut();
    if (m_variac != m_vm)
        setMains(m_vm + std::clamp(m_variac - m_vm, -kVariacGlidePerBlock, kVariacGlidePerBlock));
}

inline float VltrVorarOze::internalSample(float u)
{
    const float* L = m_ramp.current;

    // Input coupling and the smoothed cathode and preamp supply nodes.
    const float h = u - m_inputCoupling;
    m_inputCoupling += m_inputCouplingCoef * h;
    m_c1 += m_cathodeCoef * (m_v1 - m_c1);
    m_c2 += m_c2Coef * (m_v2 - m_c2);
    float recip = 1.0f / std::max(m_c2, 1e-3f);

    // Stage vector: stage 1 on the input, stage 2 on the previous tone output, both splitter
    // halves on the previous splitter drive.
    const float in[4] = {h, m_toneOut, m_splitterDrive, m_splitterDrive};
    const float reg[4] = {m_e2, m_e3, 0.0f, 0.0f};
    float y[4];
    for (int k = 0; k < 4; ++k)
        y[k] = m_stage[k].lookup(in[k] * recip * m_stage[k].scale + m_stage[k].offset + reg[k]);
    const float y1 = m_c2 * y[0], y2 = m_c2 * y[1], yN = m_c2 * y[2], yP = m_c2 * y[3];
    m_e2 += m_feedbackCoef[0] * (m_stage[0].feedback * y[0] - m_e2);
    m_e3 += m_feedbackCoef[1] * (m_stage[1].feedback * y[1] - m_e3);

    // Tone network.
    const float d0 = y1 - m_d0;
    m_d0 += L[0] * d0;
    const float d1 = y1 - m_d1;
    m_d1 += L[1] * d1;
    const float shelfN = d0 - m_shelfN;
    m_shelfN += L[2] * shelfN;
    const float shelfB = d1 - m_shelfB;
    m_shelfB += L[3] * shelfB;
    const float tn = d0 + L[6] * shelfN;
    const float tb = d1 + L[7] * shelfB;
    const float src[4] = {tn, tn, tb, tb};
    for (int k = 0; k < 4; ++k)
        m_h[k] += L[8 + k] * (src[k] - m_h[k]);
    const float s01 = L[12] * m_h[0] + L[13] * m_h[1];
    const float s23 = L[14] * m_h[2] + L[15] * m_h[3];
    m_j2 += L[16] * (tn - m_j2);
    const float brightHigh = s23 - m_brightHighPass;
    m_brightHighPass += L[19] * brightHigh;
    m_toneOut = s01 + L[17] * m_j2 + s23 + L[18] * brightHigh;

    // Splitter drive from stage 2.
    const float sd = y2 - m_splitterCoupling;
    m_splitterCoupling += m_driveCouplingCoef * sd;
    m_splitterDrive = sd;

    // Power-tube drives with the cathode node; grid conduction on tube A.
    const float pa0 = yP - m_driveP;
    m_driveP += m_driveCouplingCoef * pa0;
    const float pb0 = yN - m_driveN;
    m_driveN += m_driveCouplingCoef * pb0;
    const float pa = pa0 + m_c1, pb = pb0 + m_c1;
    if (pa < m_j0)
        m_j0 += m_k0 * (0.0f - m_j0);
    else
        m_j0 += m_k1 * (pa - m_j0);
    const float screen = kScreenDrive * m_v2;
    const float ia = m_powerA.lookup((pa - m_j0 + screen) * m_powerA.scale + m_powerA.offset) * m_v3;
    const float ib = m_powerB.lookup((pb + screen) * m_powerB.scale + m_powerB.offset) * m_v3;

    // Currents, supply, nodes.
    const float excess = std::max(ia - kScreenLimit, 0.0f) + std::max(ib - kScreenLimit, 0.0f);
    m_v1 = (ia + ib) * m_biasWeight;
    const float load = (ia + ib) + kScreenLoad * excess;
    m_phase += m_phaseIncrement;
    if (m_phase >= 1.0f)
        m_phase -= 2.0f;
    m_vr += m_discharge * load + m_charge * std::max(m_vm * (1.0f - m_phase * m_phase) - m_vr, 0.0f);
    const float out = m_o[1] - m_o[0];
    const float o0 = m_o[0], o1 = m_o[1], o2 = m_o[2], o3 = m_o[3];
    m_o[0] = o0 + m_o0Coef * (o1 - o0);
    m_o[1] = o1 + m_o1Coef * ((ib - ia) - o1);
    m_o[2] = o2 + m_o2Coef * (m_vr - (kScreenDrop + kScreenExcessDrop * excess) - o2);
    m_o[3] = o3 + m_o3Coef * (m_vr - o3);
    m_v2 = kScreenNodeScale * m_o[2];
    m_v3 = m_plateScale * m_o[3] + kPlateOffset;
    return out;
}

void VltrVorarOze::processBlock(float* const* in, float* const* out, int32_t frames)
{
    pickUp();
    for (int32_t i = 0; i < frames; ++i) {
        const float x = 0.5f * (in[0][i] + in[1][i]);
        float u[AmpOversampler::kFactor];
        m_oversampler.upsample(x, u);
        for (int k = 0; k < AmpOversampler::kFactor; ++k) {
            m_ramp.advance();
            m_oversampler.store(k, internalSample(u[k]));
        }
        const float z = m_speaker.process(m_oversampler.decimate());
        const float result = x + m_ramp.current[kSwitchLane] * (z - x);
        out[0][i] = result;
        out[1][i] = result;
    }
}

} // namespace OVN::DSP
