#include "cores/amps/DevoZivarev.h"

#include "cores/amps/DevoZivarevWeights.h"
#include "cores/framework/ValueTexts.h"
#include "cores/networks/ConditionedStageNetworks.h"
#include "cores/networks/NetworkMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ovn::sonbrix::dsp::devozivarev {

namespace {

using VolumeOutput = network::OutputNetwork<9, 4, 3>;
using VolumeState = network::StateNetwork<9, 4, 2, DevoZivarev::kVolumeStates>;
using HiMidOutput = network::OutputNetwork<4, 8, 1>;
using HiMidState = network::StateNetwork<4, 8, 1, DevoZivarev::kHiMidStates>;
using LoMidOutput = network::OutputNetwork<5, 4, 1>;
using LoMidState = network::StateNetwork<5, 4, 2, DevoZivarev::kLoMidStates>;
using BoostShaper = network::ShaperNetwork<2, 4, 4>;
using MasterOutput = network::OutputNetwork<3, 4, 3>;
using MasterState = network::StateNetwork<3, 4, 1, DevoZivarev::kMasterStates>;
using VolumeOffset = network::OffsetNetwork<4>;

static_assert(VolumeOutput::kWeightCount == 153 && VolumeState::kWeightCount == 132);
static_assert(HiMidOutput::kWeightCount == 185 && HiMidState::kWeightCount == 194);
static_assert(LoMidOutput::kWeightCount == 65 && LoMidState::kWeightCount == 111);
static_assert(BoostShaper::kWeightCount == 177);
static_assert(MasterOutput::kWeightCount == 129 && MasterState::kWeightCount == 57);
static_assert(VolumeOffset::kWeightCount == 33);

// Decay parameters t of the lanes whose decay is logistic(8 t), and the stored factors.
constexpr float kVolumeDecayParameters[DevoZivarev::kVolumeStates] = {1.0124147f, 0.7458466f, 0.11125115f,
                                                                      -0.19359778f};
constexpr float kMasterDecayParameter = 0.9280706f;
constexpr float kHiMidDecayFactors[DevoZivarev::kHiMidStates] = {0.96027505f, 0.98077404f};
constexpr float kLoMidDecayFactors[DevoZivarev::kLoMidStates] = {0.9864583f, 0.99981856f, 0.98344886f};

// logistic(8 t) = (tanh(4 t) + 1) / 2 with the clamped rational tanh.
float logistic8(float t) { return 0.5f * (network::tanhApprox(4.0f * t) + 1.0f); }

float outputFactor(float value) { return std::min(10.0f * value, 1.0f); }

void preloadHighPass(SvfPassFilter& f, float input)
{
    f.s1 = 0.0f;
    f.s2 = input;
    f.lp = 0.0f;
    f.hp = 0.0f;
}

} // namespace

DevoZivarev::DevoZivarev() : ModulatableDSPCore(0, kTarget88200)
{
    for (int i = 0; i < kVolumeStates; ++i) {
        m_volumeDecay[static_cast<size_t>(i)] = logistic8(kVolumeDecayParameters[i]);
        m_volumeGain[static_cast<size_t>(i)] = 1.0f;
    }
    for (int i = 0; i < kHiMidStates; ++i) {
        m_hiMidDecay[static_cast<size_t>(i)] = kHiMidDecayFactors[i];
        m_hiMidGain[static_cast<size_t>(i)] = 1.0f;
    }
    for (int i = 0; i < kLoMidStates; ++i) {
        m_loMidDecay[static_cast<size_t>(i)] = kLoMidDecayFactors[i];
        m_loMidGain[static_cast<size_t>(i)] = 1.0f;
    }
    m_masterDecay[0] = logistic8(kMasterDecayParameter);
    m_masterGain[0] = 1.0f;

    m_inputLowPass.cutoff = 15000.0f;
    m_stageHighPass.cutoff = 15.0f;
    m_outputHighPass.cutoff = 15.0f;

    setChangeCallback(kVolume, [this] { onVolumeChanged(); });
    for (int32_t index : {kLoCut, kMidContour, kHiBoost})
        setChangeCallback(index, [this] { onSwitchesChanged(); });
    setChangeCallback(kHiMid, [this] { onHiMidChanged(); });
    setChangeCallback(kLoMid, [this] { onLoMidChanged(); });
    setChangeCallback(kBass, [this] { onToneChanged(); });
    setChangeCallback(kTreble, [this] { onToneChanged(); });
    setChangeCallback(kBoost, [this] { m_boostCondition = m_values[kBoost]; });
    setChangeCallback(kMaster, [this] { m_masterCondition = m_values[kMaster]; });
    m_smoothingTimeMs = kRampTimeMs;
}

void DevoZivarev::initCore()
{
    const float defaults[] = {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::copy(std::begin(defaults), std::end(defaults), m_defaultValues.begin());
}

// ---- change handlers ----

void DevoZivarev::onVolumeChanged()
{
    m_volumeCondition = m_values[kVolume];
    m_offset = VolumeOffset::evaluate(kVolumeOffset, m_volumeCondition);
}

void DevoZivarev::onSwitchesChanged()
{
    // The switches take their last set values, so they switch fully at the first ramp step.
    const float rate = internalRate();
    OVN::DSP::computeBiquadCoefficients(m_loCut, 300.0f, kSectionQ, -10.0f * getParameter(kLoCut), 0, rate);
    OVN::DSP::computeBiquadCoefficients(m_hiBoost, 1000.0f, kSectionQ, 10.0f * getParameter(kHiBoost), 1, rate);
    OVN::DSP::computeBiquadCoefficients(m_midContour, 500.0f, kSectionQ, -12.0f * getParameter(kMidContour), 2,
                                        rate);
}

void DevoZivarev::onHiMidChanged() { m_hiMidCondition = m_values[kHiMid]; }

void DevoZivarev::onLoMidChanged()
{
    const float v = m_values[kLoMid];
    m_loMidCondition = std::max(v, kLoMidFloor);
    const float gain = v < kLoMidFloor ? -4.0f * (1.0f - v / kLoMidFloor) : 0.0f;
    OVN::DSP::computeBiquadCoefficients(m_loMidBell, 220.0f, kSectionQ, gain, 2, internalRate());
}

void DevoZivarev::onToneChanged()
{
    m_tone.setPositions(static_cast<double>(m_values[kBass]), static_cast<double>(m_values[kTreble]));
}

// ---- stages ----

float DevoZivarev::volumeStage(float x)
{
    const float a[9] = {x, m_volumeCondition, 1.0f, 1.0f, 1.0f,
                        m_volumeState[0], m_volumeState[1], m_volumeState[2], m_volumeState[3]};
    const float y = VolumeOutput::evaluate(kVolumeOutput, a);
    VolumeState::update(kVolumeState, a, m_volumeDecay.data(), m_volumeGain.data(), m_volumeState.data());
    return y;
}

void DevoZivarev::volumeStateUpdate(float x)
{
    const float a[9] = {x, m_volumeCondition, 1.0f, 1.0f, 1.0f,
                        m_volumeState[0], m_volumeState[1], m_volumeState[2], m_volumeState[3]};
    VolumeState::update(kVolumeState, a, m_volumeDecay.data(), m_volumeGain.data(), m_volumeState.data());
}

float DevoZivarev::hiMidStage(float x)
{
    const float a[4] = {x, m_hiMidCondition, m_hiMidState[0], m_hiMidState[1]};
    const float y = HiMidOutput::evaluate(kHiMidOutput, a);
    HiMidState::update(kHiMidState, a, m_hiMidDecay.data(), m_hiMidGain.data(), m_hiMidState.data());
    return y;
}

void DevoZivarev::hiMidStateUpdate(float x)
{
    const float a[4] = {x, m_hiMidCondition, m_hiMidState[0], m_hiMidState[1]};
    HiMidState::update(kHiMidState, a, m_hiMidDecay.data(), m_hiMidGain.data(), m_hiMidState.data());
}

float DevoZivarev::loMidStage(float x)
{
    const float a[5] = {x, m_loMidCondition, m_loMidState[0], m_loMidState[1], m_loMidState[2]};
    const float y = LoMidOutput::evaluate(kLoMidOutput, a);
    LoMidState::update(kLoMidState, a, m_loMidDecay.data(), m_loMidGain.data(), m_loMidState.data());
    return y;
}

void DevoZivarev::loMidStateUpdate(float x)
{
    const float a[5] = {x, m_loMidCondition, m_loMidState[0], m_loMidState[1], m_loMidState[2]};
    LoMidState::update(kLoMidState, a, m_loMidDecay.data(), m_loMidGain.data(), m_loMidState.data());
}

float DevoZivarev::boostShaper(float x) const
{
    const float a[2] = {x, m_boostCondition};
    return BoostShaper::evaluate(kBoostShaper, a);
}

float DevoZivarev::masterStage(float x)
{
    const float a[3] = {x, m_masterCondition, m_masterState[0]};
    const float y = MasterOutput::evaluate(kMasterOutput, a);
    MasterState::update(kMasterState, a, m_masterDecay.data(), m_masterGain.data(), m_masterState.data());
    return y;
}

void DevoZivarev::masterStateUpdate(float x)
{
    const float a[3] = {x, m_masterCondition, m_masterState[0]};
    MasterState::update(kMasterState, a, m_masterDecay.data(), m_masterGain.data(), m_masterState.data());
}

// ---- life cycle ----

bool DevoZivarev::prepareCore(float rate, float /*factor*/, int32_t /*internalBlock*/)
{
    for (SvfPassFilter* f : {&m_stageHighPass, &m_outputHighPass, &m_inputLowPass})
        f->prepare(rate);

    const float r = kReferenceRate / rate;
    const float gain = r == 0.0f ? 0.0f : r;
    for (int i = 0; i < kVolumeStates; ++i) {
        m_volumeDecay[static_cast<size_t>(i)] = std::pow(logistic8(kVolumeDecayParameters[i]), r);
        m_volumeGain[static_cast<size_t>(i)] = gain;
    }
    for (int i = 0; i < kHiMidStates; ++i) {
        m_hiMidDecay[static_cast<size_t>(i)] = std::pow(kHiMidDecayFactors[i], r);
        m_hiMidGain[static_cast<size_t>(i)] = gain;
    }
    for (int i = 0; i < kLoMidStates; ++i) {
        m_loMidDecay[static_cast<size_t>(i)] = std::pow(kLoMidDecayFactors[i], r);
        m_loMidGain[static_cast<size_t>(i)] = gain;
    }
    m_masterDecay[0] = std::pow(logistic8(kMasterDecayParameter), r);
    m_masterGain[0] = gain;

    m_tone.prepare(static_cast<double>(rate));

    OVN::DSP::computeBiquadCoefficients(m_loCut, 300.0f, kSectionQ, 0.0f, 0, rate);
    OVN::DSP::computeBiquadCoefficients(m_hiBoost, 1000.0f, kSectionQ, 0.0f, 1, rate);
    OVN::DSP::computeBiquadCoefficients(m_midContour, 500.0f, kSectionQ, 0.0f, 2, rate);
    OVN::DSP::computeBiquadCoefficients(m_loMidBell, 220.0f, kSectionQ, 0.0f, 2, rate);
    // The switch and Lo Mid sections keep their settings across a rate change: the sections
    // above were designed for the new rate, the handlers give them their gains again.
    onSwitchesChanged();
    onLoMidChanged();

    m_settledValues.fill(-1.0f);
    settle();
    return true;
}

void DevoZivarev::reset()
{
    ModulatableDSPCore::reset();
    m_inputLowPass.clear();
    for (OVN::DSP::Biquad* b : {&m_midContour, &m_loCut, &m_hiBoost, &m_loMidBell})
        b->clear();
    settle();
}

void DevoZivarev::settle()
{
    auto changed = [this](std::initializer_list<int32_t> indices) {
        for (int32_t i : indices)
            if (std::fabs(m_values[static_cast<size_t>(i)] - m_settledValues[static_cast<size_t>(i)])
                > kChangeThreshold)
                return true;
        return false;
    };
    m_longSettleRuns = 0;
    m_volumeState.fill(0.0f);
    m_hiMidState.fill(0.0f);
    m_loMidState.fill(0.0f);
    m_masterState.fill(0.0f);

    if (changed({kVolume})) {
        for (int n = 0; n < kVolumeSettleRuns + 1; ++n)
            volumeStateUpdate(0.0f);
        m_cachedVolume = m_volumeState;
        ++m_longSettleRuns;
    } else {
        m_volumeState = m_cachedVolume;
    }
    const float y1 = volumeStage(0.0f);
    preloadHighPass(m_stageHighPass, y1 - m_offset);

    if (changed({kHiMid})) {
        for (int n = 0; n < kHiMidSettleRuns + 1; ++n)
            hiMidStateUpdate(0.0f);
        m_cachedHiMid = m_hiMidState;
        ++m_longSettleRuns;
    } else {
        m_hiMidState = m_cachedHiMid;
    }
    const float y2 = hiMidStage(0.0f);

    if (changed({kHiMid, kLoMid})) {
        for (int n = 0; n < kLoMidSettleRuns + 1; ++n)
            loMidStateUpdate(y2);
        m_cachedLoMid = m_loMidState;
        ++m_longSettleRuns;
    } else {
        m_loMidState = m_cachedLoMid;
    }
    const float y3 = loMidStage(y2);

    m_loMidBell.ic1eq = 0.0f;
    m_loMidBell.ic2eq = y3;
    const float belled = (m_loMidBell.m0 + m_loMidBell.m2) * y3;
    const auto t = static_cast<float>(m_tone.settle(static_cast<double>(belled)));
    const float y4 = boostShaper(t);

    if (changed({kHiMid, kLoMid, kBass, kTreble, kBoost, kMaster})) {
        for (int n = 0; n < kMasterSettleRuns + 1; ++n)
            masterStateUpdate(y4);
        m_cachedMaster = m_masterState;
        ++m_longSettleRuns;
    } else {
        m_masterState = m_cachedMaster;
    }
    const float y5 = masterStage(y4);
    preloadHighPass(m_outputHighPass, y5);

    std::copy(m_values.begin(), m_values.end(), m_settledValues.begin());
}

// ---- processing ----

void DevoZivarev::processCore(const float* const* inputs, float* const* outputs, int32_t frames)
{
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t i = 0; i < frames; ++i) {
        advanceSmoothing();
        float x = 0.5f * (in0[i] + in1[i]) * kInputGain;
        x = m_midContour.run(x);
        x = m_loCut.run(x);
        x = m_hiBoost.run(x);
        m_inputLowPass.run(x);
        const float p = m_inputLowPass.lp / 3.0f;
        const float xc = 3.0f * p / std::sqrt(1.0f + p * p);

        const float y1 = volumeStage(xc);
        const float v = m_stageHighPass.run(y1 - m_offset);
        const float y2 = hiMidStage(v);
        const float y3 = loMidStage(y2);
        const float belled = m_loMidBell.run(y3);
        const auto t = static_cast<float>(m_tone.process(static_cast<double>(belled)));
        const float y4 = boostShaper(t);
        const float y5 = masterStage(y4);
        const float out = m_outputHighPass.run(y5) * kOutputGain * outputFactor(m_values[kVolume])
                          * outputFactor(m_values[kMaster]);
        out0[i] = out;
        out1[i] = out;
    }
}

// ---- display ----

std::string DevoZivarev::formatValue(int32_t index, float value) const
{
    if (index == kLoCut || index == kMidContour || index == kHiBoost)
        return formatChoice(value, "On", "Off");
    char text[64];
    std::snprintf(text, sizeof text, "%2.2f", 10.0 * static_cast<double>(value));
    return text;
}

} // namespace ovn::sonbrix::dsp::devozivarev
