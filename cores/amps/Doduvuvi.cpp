#include "cores/amps/Doduvuvi.h"

#include "cores/amps/DoduvuviWeights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace ovn::sonbrix::dsp::doduvuvi {

Doduvuvi::Doduvuvi() : ModulatableDSPCore(0, kTarget88200)
{
    std::copy(std::begin(kPreampOutput), std::end(kPreampOutput), m_preOutput.weights);
    std::copy(std::begin(kPreampState), std::end(kPreampState), m_preStateNet.weights);
    std::copy(std::begin(kPostOutput), std::end(kPostOutput), m_postOutput.weights);
    std::copy(std::begin(kPostState), std::end(kPostState), m_postStateNet.weights);
    m_zzHead.loadWeights(kZazaZadovoHead);
    m_zzCell.loadWeights(kZazaZadovoCell);
    updateLeakyDecays(m_preStateNet, kPreampDecays, 1.0f);
    updateLeakyDecays(m_postStateNet, kPostDecays, 1.0f);

    m_toneStack.setPots(ToneStackCircuit3::bassTaper(0.5f), ToneStackCircuit3::middleTaper(0.5f),
                        ToneStackCircuit3::trebleTaper(0.5f));
    m_toneStack.updateMatrices();

    m_outputHighPass.cutoff = 30.0f;
    m_inputLowPass.cutoff = 10000.0f;
    m_shelf.frequency = 100.0f;
    m_shelf.setDamping(kShelfDamping);
    m_shelfDb = kDefaultShelfDb;
    m_shelf.gain = shelfGainFor(m_shelfDb);

    setChangeCallback(kGain, [this] { onGainChanged(); });
    setChangeCallback(kGainMode, [this] { onGainChanged(); });
    for (int32_t index : {kLow, kMid, kTreble})
        setChangeCallback(index, [this] { onToneChanged(); });
    setChangeCallback(kMaster, [this] { onMasterChanged(); });
    m_smoothingTimeMs = kRampTimeMs;
}

Doduvuvi::~Doduvuvi() = default;

float Doduvuvi::shelfGainFor(float db)
{
    const float y = db * 0.1660964f;
    const float n = std::nearbyint(y);
    const float f = y - n;
    return std::ldexp(1.0f + 0.7058824f * f + 0.23529412f * f * f, static_cast<int>(n));
}

void Doduvuvi::computeShelf()
{
    m_shelf.frequency = 100.0f;
    m_shelf.gain = shelfGainFor(m_shelfDb);
    m_shelf.compute();
}

void Doduvuvi::configureZazaZadovoVoicing()
{
    m_shelfDb = kZazaZadovoShelfDb;
    computeShelf();
    m_zazaZadovo = true;
}

void Doduvuvi::initCore()
{
    const float defaults[] = {0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    std::copy(std::begin(defaults), std::end(defaults), m_defaultValues.begin());
}

// ---- callbacks ----

void Doduvuvi::onGainChanged()
{
    m_preGainMode = m_values[kGainMode];
    m_preGain = m_values[kGain];
}

void Doduvuvi::onToneChanged()
{
    m_toneStack.setPots(ToneStackCircuit3::bassTaper(m_values[kLow]), ToneStackCircuit3::middleTaper(m_values[kMid]),
                        ToneStackCircuit3::trebleTaper(m_values[kTreble]));
    m_toneStack.updateMatrices();
}

void Doduvuvi::onMasterChanged()
{
    const float v = m_values[kMaster];
    const float q = std::sqrt(std::sqrt(v));
    const float level = std::min(10.0f * v, 1.0f) * 0.36610746f;
    if (m_zazaZadovo) {
        m_zzConditioning = q;
        m_outputGain = level * 0.3f;
    } else {
        m_postConditioning = q;
        m_outputGain = level * 0.7f * (1.0f + 1.35f * std::min(2.0f * (1.0f - q), 1.0f));
    }
}

// ---- processing ----

bool Doduvuvi::prepareCore(float internalRate, float /*factor*/, int32_t /*internalBlock*/)
{
    m_outputHighPass.prepare(internalRate);
    m_inputLowPass.prepare(internalRate);
    m_shelf.piOverRate = SvfPassFilter::kPi / internalRate;
    updateLeakyDecays(m_preStateNet, kPreampDecays, m_preStateNet.referenceRate / internalRate);
    // The post network's decays keep their reference-rate values.
    updateLeakyDecays(m_postStateNet, kPostDecays, m_postStateNet.referenceRate / 96000.0f);
    m_toneStack.setSamplePeriod(1.0f / internalRate);
    m_toneStack.clear();
    m_toneStack.updateMatrices();
    computeShelf();
    return true;
}

void Doduvuvi::processCore(const float* const* inputs, float* const* outputs, int32_t frames)
{
    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];
    for (int32_t n = 0; n < frames; ++n) {
        advanceSmoothing();
        const float gain = m_values[kGain];
        m_inputLowPass.run((in0[n] + in1[n]) * 0.5f * kInputScale);
        const float a = m_inputLowPass.lp * std::min(10.0f * gain, 1.0f) * 0.33333334f;
        const float v = 3.0f * a / std::sqrt(a * a + 1.0f);

        float pre[8] = {v, m_preGainMode, m_preGain};
        std::copy(std::begin(m_preState), std::end(m_preState), pre + 3);
        const float y = evaluateOutputNetwork(m_preOutput, pre);
        evaluateStateNetwork(m_preStateNet, pre, m_preState);

        const float t = m_toneStack.process(y);

        float u = 0.0f;
        if (m_zazaZadovo) {
            float post[10] = {0.5f * t, m_zzConditioning};
            std::copy(std::begin(m_zzState), std::end(m_zzState), post + 2);
            u = 2.0f * m_zzHead.evaluate(post);
            m_zzCell.step(post, post + 2, m_zzState);
        } else {
            float post[7] = {t, m_postConditioning};
            std::copy(std::begin(m_postState), std::end(m_postState), post + 2);
            u = evaluatePostOutputNetwork(m_postOutput, post);
            evaluatePostStateNetwork(m_postStateNet, post, m_postState);
        }

        const float w = m_outputHighPass.run(u);
        m_shelf.run(w);
        const float z = m_shelf.shelved(w);
        const float y0 = z * (1.0f + 0.2f * std::min(2.0f * (1.0f - gain), 1.0f)) * m_outputGain;
        out0[n] = y0;
        out1[n] = y0;
    }
}

void Doduvuvi::reset()
{
    ModulatableDSPCore::reset();
    m_inputLowPass.clear();
    m_outputHighPass.clear();
    m_shelf.clear();
    m_toneStack.clear();
    std::fill(std::begin(m_preState), std::end(m_preState), 0.0f);
    std::fill(std::begin(m_postState), std::end(m_postState), 0.0f);
    std::fill(std::begin(m_zzState), std::end(m_zzState), 0.0f);
    if (internalRate() == 1.0f)
        return;
    // Input and output on the same zeroed buffer, on the stack (68000 bytes): nothing to allocate.
    float silence[kSettleFrames] = {};
    float* channels[2] = {silence, silence};
    processCore(channels, channels, kSettleFrames);
}

std::string Doduvuvi::formatValue(int32_t index, float value) const
{
    if (index == kGainMode) {
        static const char* const kModes[] = {"I", "II", "III"};
        const int mode = std::clamp(static_cast<int>(3.0f * value), 0, 2);
        return kModes[mode];
    }
    char text[32];
    std::snprintf(text, sizeof text, "%2.2f", static_cast<double>(10.0f * value));
    return text;
}

} // namespace ovn::sonbrix::dsp::doduvuvi
