#include "cores/amps/Rovaviz.h"

#include "cores/amps/RovavizWeights.h"
#include "cores/networks/NetworkMath.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace ovn::sonbrix::dsp::rovaviz {

namespace {

using Vector = Eigen::Matrix<float, Rovaviz::kHidden, 1>;
using Square = Eigen::Matrix<float, Rovaviz::kHidden, Rovaviz::kHidden>;
using InputMatrix = Eigen::Matrix<float, Rovaviz::kHidden, Rovaviz::kInputs>;
using InputVector = Eigen::Matrix<float, Rovaviz::kInputs, 1>;

// h := h + phi(Q h + h * (P h) + e) per block, both products on the h from the block's start;
// returns the weights past the blocks.
const float* residualBlocks(const float* at, int blocks, Vector& h)
{
    for (int b = 0; b < blocks; ++b) {
        const Eigen::Map<const Square> q(at);
        const Eigen::Map<const Square> p(at + Rovaviz::kHidden * Rovaviz::kHidden);
        const Eigen::Map<const Vector> e(at + 2 * Rovaviz::kHidden * Rovaviz::kHidden);
        const Vector z = q * h + h.cwiseProduct(p * h) + e;
        for (int i = 0; i < Rovaviz::kHidden; ++i)
            h[i] += network::phi(z[i]);
        at += Rovaviz::kBlockWeights;
    }
    return at;
}

// Integrator states and envelopes that decay on silence are set to 0 before they reach the
// subnormal range.
float flushTiny(float x) { return std::fabs(x) < 1e-30f ? 0.0f : x; }

} // namespace

Rovaviz::Rovaviz() : ModulatableDSPCore(0, kTarget88200)
{
    std::copy(std::begin(kOutputNetwork), std::end(kOutputNetwork), m_outputWeights);
    std::copy(std::begin(kStateNetwork), std::end(kStateNetwork), m_stateWeights);
    std::copy(std::begin(kDecayParameters), std::end(kDecayParameters), m_decayParameters);
    for (int i = 0; i < kStates; ++i) {
        m_decays[i] = std::pow(0.5f * std::tanh(4.0f * m_decayParameters[i]) + 0.5f, 1.0f);
        m_gains[i] = 1.0f;
    }
    m_inputLowPass.cutoff = 10000.0f;
    m_outputHighPass.cutoff = 30.0f;
    computeEnvelopeCoefficients(44100.0f);

    setChangeCallback(kVolume, [this] { onVolumeToneChanged(); });
    setChangeCallback(kTone, [this] { onVolumeToneChanged(); });
    setChangeCallback(kMod, [this] { onModChanged(); });
    setChangeCallback(kBright, [this] { onBrightChanged(); });
    m_smoothingTimeMs = kRampTimeMs;
}

Rovaviz::~Rovaviz() = default;

void Rovaviz::initCore()
{
    const float defaults[] = {0.5f, 0.5f, 0.0f, 0.0f};
    std::copy(std::begin(defaults), std::end(defaults), m_defaultValues.begin());
}

void Rovaviz::computeEnvelopeCoefficients(float rate)
{
    m_envelopeRate = rate;
    m_attackCoefficient = m_attackSeconds > 0.0f ? 1.0f - std::exp(kLogHundredth / (m_attackSeconds * rate)) : 1.0f;
    m_releaseCoefficient =
        m_releaseSeconds > 0.0f ? 1.0f - std::exp(kLogHundredth / (m_releaseSeconds * rate)) : 1.0f;
}

// ---- callbacks ----

void Rovaviz::onVolumeToneChanged()
{
    m_conditioning[0] = m_values[kVolume];
    m_conditioning[1] = 1.0f - m_values[kTone];
}

void Rovaviz::onModChanged()
{
    const float mod = m_values[kMod];
    OVN::DSP::computeBiquadCoefficients(m_modShelf, 155.0f, kShelfQ, -15.0f * mod, 0, internalRate());
    OVN::DSP::computeBiquadCoefficients(m_modBass, 100.0f, kShelfQ, 9.0f * mod, 0, internalRate());
}

void Rovaviz::onBrightChanged()
{
    const float bright = m_values[kBright];
    OVN::DSP::computeBiquadCoefficients(m_brightShelf, 3000.0f, kShelfQ, 12.0f * bright, 1, internalRate());
    OVN::DSP::computeBiquadCoefficients(m_brightBass, 120.0f, kShelfQ, 3.0f * bright, 0, internalRate());
}

// ---- networks ----

float Rovaviz::evaluateOutputNetwork(const float* input) const
{
    const float* at = m_outputWeights;
    const Eigen::Map<const InputMatrix> w(at);
    at += kHidden * kInputs;
    Vector h = w * Eigen::Map<const InputVector>(input) + Eigen::Map<const Vector>(at);
    at += kHidden;
    at = residualBlocks(at, kOutputBlocks, h);
    return Eigen::Map<const Vector>(at).dot(h) + at[kHidden];
}

void Rovaviz::evaluateStateNetwork(const float* input, float* state) const
{
    const float* at = m_stateWeights;
    const Eigen::Map<const InputMatrix> w(at);
    at += kHidden * kInputs;
    Vector h = w * Eigen::Map<const InputVector>(input) + Eigen::Map<const Vector>(at);
    at += kHidden;
    for (int i = 0; i < kHidden; ++i)
        h[i] = network::phi(h[i]);
    at = residualBlocks(at, kStateBlocks, h);
    const Eigen::Map<const Eigen::Matrix<float, kStates, kHidden>> v(at);
    at += kStates * kHidden;
    const Eigen::Matrix<float, kStates, 1> o = v * h + Eigen::Map<const Eigen::Matrix<float, kStates, 1>>(at);
    for (int i = 0; i < kStates; ++i)
        state[i] = m_gains[i] * o[i] + m_decays[i] * state[i];
}

float Rovaviz::gateFactor(float envelope)
{
    return envelope < kGateThreshold ? envelope * 10000.0f * 1.404f * 0.120977156f : kGain;
}

// ---- processing ----

bool Rovaviz::prepareCore(float internalRate, float /*factor*/, int32_t /*internalBlock*/)
{
    const float r = m_referenceRate / internalRate;
    for (int i = 0; i < kStates; ++i) {
        m_decays[i] = std::pow(0.5f * std::tanh(4.0f * m_decayParameters[i]) + 0.5f, r);
        m_gains[i] = r;
    }
    m_outputHighPass.prepare(internalRate);
    m_inputLowPass.prepare(internalRate);
    computeEnvelopeCoefficients(internalRate);
    OVN::DSP::computeBiquadCoefficients(m_brightShelf, 3000.0f, kShelfQ, 0.0f, 1, internalRate);
    OVN::DSP::computeBiquadCoefficients(m_modShelf, 155.0f, kShelfQ, 0.0f, 0, internalRate);
    OVN::DSP::computeBiquadCoefficients(m_brightBass, 120.0f, kShelfQ, 0.0f, 0, internalRate);
    OVN::DSP::computeBiquadCoefficients(m_modBass, 100.0f, kShelfQ, 0.0f, 0, internalRate);
    // The switches' gains were set (by init and resetParameters) before the rate was known:
    // without this a Mod or Bright that is on would stay unheard until it is moved again.
    onModChanged();
    onBrightChanged();
    return true;
}

void Rovaviz::processCore(const float* const* inputs, float* const* outputs, int32_t frames)
{
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t n = 0; n < frames; ++n) {
        advanceSmoothing();
        const float volume = m_values[kVolume];
        const float x = 0.5f * (in0[n] + in1[n]);
        float u = x * kInputScale * (1.0f - 0.303f * m_values[kBright]) * std::min(10.0f * volume, 1.0f);
        u = m_brightShelf.run(u);
        u = m_modShelf.run(u);
        m_inputLowPass.run(u);
        const float v = m_inputLowPass.lp * (0.874f * volume * volume + 0.126f) / 3.0f;
        const float xn = 3.0f * v / std::sqrt(1.0f + v * v);

        float a[kInputs] = {xn, m_conditioning[0], m_conditioning[1]};
        std::copy(std::begin(m_state), std::end(m_state), a + 3);
        float y = evaluateOutputNetwork(a);
        evaluateStateNetwork(a, m_state);

        y = m_brightBass.run(y);
        y = m_modBass.run(y);
        y *= 2.512f - 1.512f * volume;
        y = m_outputHighPass.run(y);

        const float level = std::fabs(x);
        m_envelope += (level - m_envelope) * (level > m_envelope ? m_attackCoefficient : m_releaseCoefficient);
        m_envelope = flushTiny(m_envelope);
        const float out = gateFactor(m_envelope) * y;
        out0[n] = out;
        out1[n] = out;
    }
}

void Rovaviz::reset()
{
    ModulatableDSPCore::reset();
    std::fill(std::begin(m_state), std::end(m_state), 0.0f);
    m_inputLowPass.clear();
    m_outputHighPass.clear();
    m_brightShelf.clear();
    m_modShelf.clear();
    m_brightBass.clear();
    m_modBass.clear();
    m_envelope = 0.0f;
    if (internalRate() == 1.0f)
        return;
    // Input and output on the same zeroed buffer, on the stack: nothing to allocate.
    float silence[kSettleFrames] = {};
    float* channels[2] = {silence, silence};
    processCore(channels, channels, kSettleFrames);
}

std::string Rovaviz::formatValue(int32_t index, float value) const
{
    if (index == kMod)
        return value >= 0.5f ? "Mod" : "Normal";
    if (index == kBright)
        return value >= 0.5f ? "On" : "Off";
    char text[32];
    std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(10.0f * value));
    return text;
}

} // namespace ovn::sonbrix::dsp::rovaviz
