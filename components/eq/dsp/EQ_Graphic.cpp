#include "components/eq/dsp/EQ_Graphic.h"

#include "components/dynamics/EffectDisplayText.h"
#include "dsp/Exp2TableReadings.h"

#include <algorithm>
#include <cmath>

namespace OVN::DSP {

namespace {

constexpr float kNormalisedVolumeAtStart = 0.0f;
// Lowest band frequency the filters use at high rates (their pitch term loses precision).
constexpr float kFloorAbove192k = 50.0f;
constexpr float kFloorAbove96k = 25.0f;
constexpr float kSilentMagnitude = 1e-7f;
// Table position of 2^0; 2.5 positions a semitone read 2^(s/24).
constexpr float kUnityIndex = 1200.0f;
// 10 / ln 10: half the decibels of a natural-log magnitude, so that -R..+R spans the plot.
constexpr double kHalfDecibelsPerNeper = 4.3429446;

// 1 / d from a coarse estimate refined by one Newton step.
inline float reciprocal(float d) noexcept
{
    float r = 1.0f / d;
    r = r * (2.0f - r * d);
    return r;
}

} // namespace

float EQ_Graphic::volumeOf(float x) { return decibelsToGain(40.0f * x - 20.0f); }

bool EQ_Graphic::init()
{
    m_ramp.clear();
    m_ramp.jumpLane(kLaneWet, 1.0f);
    const float volume = volumeOf(kNormalisedVolumeAtStart);
    m_volume.store(volume, std::memory_order_relaxed);
    m_ramp.jumpLane(kLaneVolumeLeft, volume);
    m_ramp.jumpLane(kLaneVolumeRight, volume);
    m_coefficientsStale.store(false, std::memory_order_relaxed);
    m_curveChanged.store(true, std::memory_order_release);
    m_frequenciesChanged.store(true, std::memory_order_release);
    resetEffect();
    return true;
}

void EQ_Graphic::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_ramp.prepare(sampleRate, blockSize);
    layOutBands();
    // The audio thread does not run the effect now: the lanes and coefficients follow at once.
    m_ramp.applyJumps();
    computeCoefficients();
}

void EQ_Graphic::resetEffect()
{
    for (int b = 0; b < kBands; ++b)
        for (int c = 0; c < 2; ++c)
            m_s1[b][c] = m_s2[b][c] = 0.0f;
    m_pipeline[0] = m_pipeline[1] = 0.0f;
}

void EQ_Graphic::commitTargets()
{
    m_ramp.markPending();
    if (switchState() == kOff) {
        m_ramp.requestJump();
        m_coefficientsStale.store(true, std::memory_order_release);
    }
}

void EQ_Graphic::setVolume(float x)
{
    const float volume = volumeOf(x);
    m_volume.store(volume, std::memory_order_relaxed);
    m_ramp.setTarget(kLaneVolumeLeft, volume);
    m_ramp.setTarget(kLaneVolumeRight, volume);
    commitTargets();
}

void EQ_Graphic::setPitchMin(float x)
{
    m_minPitch.store(minPitchOf(x), std::memory_order_relaxed);
    m_frequenciesChanged.store(true, std::memory_order_release);
    layOutBands();
}

void EQ_Graphic::setPitchMax(float x)
{
    m_maxPitch.store(maxPitchOf(x), std::memory_order_relaxed);
    m_frequenciesChanged.store(true, std::memory_order_release);
    layOutBands();
}

void EQ_Graphic::setGainRange(float x)
{
    m_gainRange.store(gainRangeOf(x), std::memory_order_relaxed);
    layOutBands();
}

void EQ_Graphic::setBand(int band, float x)
{
    if (band < 0 || band >= kBands)
        return;
    m_band[band].store(bandOf(x), std::memory_order_relaxed);
    computeBand(band);
    commitTargets();
}

void EQ_Graphic::layOutBands()
{
    const float minPitch = m_minPitch.load(std::memory_order_relaxed);
    const float spacing = (m_maxPitch.load(std::memory_order_relaxed) - minPitch) * kSpacingFactor;
    for (int i = 0; i < kBands; ++i)
        m_frequency[i].store(noteToFrequency(minPitch + static_cast<float>(i) * spacing), std::memory_order_relaxed);
    m_halfSpacing.store(Exp2Table::lookup(kUnityIndex + 2.5f * spacing), std::memory_order_relaxed);
    for (int i = 0; i < kBands; ++i)
        computeBand(i);
    commitTargets();
}

void EQ_Graphic::computeBand(int i)
{
    const float range = m_gainRange.load(std::memory_order_relaxed);
    const float G = decibelsToGain(range * m_band[i].load(std::memory_order_relaxed));
    const float frequency = m_frequency[i].load(std::memory_order_relaxed);
    const float K = m_halfSpacing.load(std::memory_order_relaxed);
    const float rate = sampleRate();
    float used = frequency;
    if (rate > 192000.0f)
        used = std::max(used, kFloorAbove192k);
    else if (rate > 96000.0f)
        used = std::max(used, kFloorAbove96k);
    const float w = kTwoPi * used / (2.0f * rate);
    const float rootG = std::sqrt(G);
    const auto k = static_cast<float>((static_cast<double>(K) - 1.0 / static_cast<double>(K)) / rootG);
    m_ramp.setTarget(kLaneW + i, w);
    m_ramp.setTarget(kLaneK + i, k);
    m_ramp.setTarget(kLaneG + i, G);

    // The analog band response for the curve, at the unclamped frequency.
    const float omega = kTwoPi * frequency;
    const float v = (omega * K - omega / K) * 0.5f / rootG;
    const float e = G * v;
    const std::complex<float> poleRoot = std::sqrt(std::complex<float>(omega * omega - v * v, 0.0f));
    const std::complex<float> zeroRoot = std::sqrt(std::complex<float>(omega * omega - e * e, 0.0f));
    const std::complex<float> j(0.0f, 1.0f);
    const std::complex<float> roots[4] = {-v + j * poleRoot, -v - j * poleRoot, -e + j * zeroRoot, -e - j * zeroRoot};
    for (int r = 0; r < 4; ++r) {
        m_rootRe[4 * i + r].store(roots[r].real(), std::memory_order_relaxed);
        m_rootIm[4 * i + r].store(roots[r].imag(), std::memory_order_relaxed);
    }
    m_curveChanged.store(true, std::memory_order_release);
}

void EQ_Graphic::computeCoefficients() noexcept
{
    const float* lane = m_ramp.current;
    float product = 1.0f;
    for (int i = 0; i < kBands; ++i) {
        const float w = lane[kLaneW + i];
        const float k = lane[kLaneK + i];
        const float G = lane[kLaneG + i];
        const float w2 = w * w;
        const float b0 = 1.0f + w2 + G * k * w;
        const float b1 = 2.0f * (w2 - 1.0f);
        const float b2 = 1.0f + w2 - G * k * w;
        const float a0 = 1.0f + w2 + k * w;
        const float a2 = 1.0f + w2 - k * w;
        const float inverseB0 = reciprocal(b0);
        const float inverseA0 = reciprocal(a0);
        m_b1[i] = b1 * inverseB0;
        m_b2[i] = b2 * inverseB0;
        m_a1[i] = b1 * inverseA0;
        m_a2[i] = a2 * inverseA0;
        product *= b0 * inverseA0;
    }
    m_gainLeft = lane[kLaneVolumeLeft] * product;
    m_gainRight = lane[kLaneVolumeRight] * product;
}

void EQ_Graphic::switchOn(bool fade)
{
    m_ramp.setTarget(kLaneWet, 1.0f);
    m_ramp.markPending();
    if (!fade) {
        m_ramp.requestJump();
        m_coefficientsStale.store(true, std::memory_order_release);
    }
}

void EQ_Graphic::switchOffEffect(bool fade)
{
    m_ramp.setTarget(kLaneWet, 0.0f);
    m_ramp.markPending();
    if (!fade) {
        m_ramp.requestJump();
        m_coefficientsStale.store(true, std::memory_order_release);
    }
}

void EQ_Graphic::process(int32_t frames, float* const* channels) noexcept
{
    m_ramp.applyJumps();
    bool stale = m_coefficientsStale.exchange(false, std::memory_order_acq_rel);
    float* io[2] = {channels[0], channels[1]};
    for (int32_t n = 0; n < frames; ++n) {
        if (stale) {
            m_ramp.advance();
            computeCoefficients();
            stale = m_ramp.ramping;
        }
        const float wet = m_ramp.current[kLaneWet];
        for (int c = 0; c < 2; ++c) {
            const float x = io[c][n];
            // Odd bands (0-based 1, 3, 5, 7) on this sample's input.
            float odd = x;
            for (int b = 1; b < kBands; b += 2) {
                const float out = odd + m_s1[b][c];
                m_s1[b][c] = m_b1[b] * odd - m_a1[b] * out + m_s2[b][c];
                m_s2[b][c] = m_b2[b] * odd - m_a2[b] * out;
                odd = out;
            }
            // Even bands on the odd bands' result of the previous sample.
            float y = m_pipeline[c];
            m_pipeline[c] = odd;
            for (int b = 0; b < kBands; b += 2) {
                const float out = y + m_s1[b][c];
                m_s1[b][c] = m_b1[b] * y - m_a1[b] * out + m_s2[b][c];
                m_s2[b][c] = m_b2[b] * y - m_a2[b] * out;
                y = out;
            }
            const float g = c == 0 ? m_gainLeft : m_gainRight;
            io[c][n] = x + wet * (g * y - x);
        }
    }
    if (stale)
        m_coefficientsStale.store(true, std::memory_order_release);
}

void EQ_Graphic::control() noexcept
{
    const int32_t entryState = m_ramp.state();
    const bool ended = m_ramp.update();
    const int32_t state = m_ramp.state();
    if (state == LaneRamp<kLanes>::kStarted
        || (ended && entryState == LaneRamp<kLanes>::kTargetsChanged))
        m_coefficientsStale.store(true, std::memory_order_release);
    if (ended && switchState() == kSwitchingOff)
        endFadeOut();
}

void EQ_Graphic::computeResponseCurve(int* heights, int width, int height)
{
    m_curveChanged.store(false, std::memory_order_release);
    if (width < 1 || heights == nullptr)
        return;
    const float minPitch = m_minPitch.load(std::memory_order_relaxed);
    const float maxPitch = m_maxPitch.load(std::memory_order_relaxed);
    const float range = m_gainRange.load(std::memory_order_relaxed);
    const float spacing = (maxPitch - minPitch) * kSpacingFactor;
    const float span = maxPitch - minPitch + 2.0f * spacing;
    std::complex<float> roots[4 * kBands];
    for (int r = 0; r < 4 * kBands; ++r)
        roots[r] = {m_rootRe[r].load(std::memory_order_relaxed), m_rootIm[r].load(std::memory_order_relaxed)};
    const double scale = range > 0.0f ? kHalfDecibelsPerNeper / range : 0.0;
    auto pointHeight = [&](int point) {
        const float pitch = minPitch - spacing + static_cast<float>(point) * span / static_cast<float>(2 * width);
        const float omega = kTwoPi * noteToFrequency(pitch);
        const std::complex<float> s(0.0f, omega);
        std::complex<float> H(1.0f, 0.0f);
        for (int b = 0; b < kBands; ++b) {
            const std::complex<float>* r = roots + 4 * b;
            H *= (s - r[2]) * (s - r[3]) / ((s - r[0]) * (s - r[1]));
        }
        float m = std::hypot(H.real(), H.imag());
        if (m == 0.0f)
            m = kSilentMagnitude;
        const double y = (scale * std::log(static_cast<double>(m)) + 0.5) * height;
        return static_cast<int>(std::trunc(y));
    };
    for (int j = 0; j < width; ++j) {
        const int y = std::max(pointHeight(2 * j), pointHeight(2 * j + 1));
        heights[j] = y < 0 ? -1 : std::min(y, height - 1);
    }
}

std::string EQ_Graphic::bandFrequencyText(int band) const
{
    std::string text;
    if (band < 0 || band >= kBands)
        return text;
    OVN::VLTR::COMP::EffectDisplayText::frequency(m_frequency[band].load(std::memory_order_relaxed), text);
    return text;
}

} // namespace OVN::DSP
