#include "components/reverbs/SpringReverbBase.h"

#include "dsp/amps/ExpTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace OVN::DSP {

namespace {

constexpr float kTwoPi = 6.283f;
constexpr float kMaxCoefficient = 0.99f;
constexpr std::size_t kBufferAlignment = 32;
// The longest allpass stage (3.64 ms) and the longest half loop (1.29 x 110 ms / 2) fit.
constexpr float kAllpassSeconds = 0.00365f;
constexpr float kDelaySeconds = 0.071f;
// Buffers of at most 2^24 entries, far above any rate the rack runs at.
constexpr int32_t kMaxOctave = 23;

// 2 << trunc(log2(x)): the power of two above x (at least 2).
int32_t sizeAbove(float x)
{
    if (!(x >= 1.0f))
        return 2;
    const auto octave = static_cast<int32_t>(std::min(std::log2(x), static_cast<float>(kMaxOctave)));
    return int32_t{2} << octave;
}

// trunc(x) for x in 0..limit; anything else (a rate that is not a number) lands at an end.
int32_t truncated(float x, int32_t limit)
{
    if (!(x > 0.0f))
        return 0;
    return x >= static_cast<float>(limit) ? limit : static_cast<int32_t>(x);
}

float noteHz(float note) { return pitchToHz(note); }

} // namespace

template <int N>
SpringReverbBase<N>::~SpringReverbBase()
{
    freeBuffers();
}

template <int N>
void SpringReverbBase<N>::freeBuffers()
{
    if (m_buffers != nullptr)
        ::operator delete(m_buffers, std::align_val_t{kBufferAlignment});
    m_buffers = nullptr;
    for (SpringLine& spring : m_springs) {
        spring.delayA = spring.delayB = nullptr;
        spring.bank[0] = spring.bank[1] = nullptr;
    }
}

template <int N>
float SpringReverbBase<N>::stageDelay(int spring, int stage) const
{
    const SpringLine& line = m_springs[spring];
    const int bank = stage / kStagesPerBank, k = stage % kStagesPerBank;
    return static_cast<float>(line.wholeDelay[bank][k]) + line.fraction[bank][k];
}

// ---- parameters ----

template <int N>
void SpringReverbBase<N>::commitTargets(bool jumpWhenIdle)
{
    if (jumpWhenIdle && !running())
        m_jumpPending.store(true, std::memory_order_relaxed);
    m_targetsPending.store(true, std::memory_order_release);
}

template <int N>
void SpringReverbBase<N>::updateDecay()
{
    // Each pass through a loop of L ms loses 60 L / 10^(time / 20) dB: -60 dB after
    // 10^(time / 20) ms whatever the length.
    const float perMs = dbToGain(-m_time.load(std::memory_order_relaxed));
    const float passDb = -60.0f * m_length.load(std::memory_order_relaxed) * perMs;
    for (int j = 0; j < N; ++j)
        m_targets[kDecayLane + j].store(dbToGain(m_springs[j].constants.lengthRatio * passDb), std::memory_order_relaxed);
}

template <int N>
void SpringReverbBase<N>::updateLengths()
{
    // Each of a spring's two delay lines carries half of its loop.
    const float samplesPerMs = m_samplesPerMs.load(std::memory_order_relaxed);
    const float length = m_length.load(std::memory_order_relaxed);
    const int32_t limit = m_delayLimit.load(std::memory_order_relaxed);
    for (int j = 0; j < N; ++j) {
        const float loopMs = m_springs[j].constants.lengthRatio * length;
        float samples = std::trunc(samplesPerMs * loopMs * 0.5f);
        if (limit > 0 && samples > static_cast<float>(limit - 1))
            samples = static_cast<float>(limit - 1);
        m_targets[kLengthLane + j].store(samples > 0.0f ? samples : 0.0f, std::memory_order_relaxed);
    }
}

template <int N>
void SpringReverbBase<N>::updateBass()
{
    const float v = m_bass.load(std::memory_order_relaxed);
    const float w = m_omegaScale.load(std::memory_order_relaxed);
    m_targets[kBassLane].store(std::min(kMaxCoefficient, noteHz((1.0f - v) * 110.0f + 20.0f) * w), std::memory_order_relaxed);
}

template <int N>
void SpringReverbBase<N>::updateLowDamping()
{
    const float v = m_lowDamp.load(std::memory_order_relaxed);
    const float w = m_omegaScale.load(std::memory_order_relaxed);
    m_targets[kLowDampLane].store(std::min(kMaxCoefficient, noteHz(80.0f * v) * w), std::memory_order_relaxed);
}

template <int N>
void SpringReverbBase<N>::updateHighDamping()
{
    const float v = m_highDamp.load(std::memory_order_relaxed);
    const float w = m_omegaScale.load(std::memory_order_relaxed);
    m_highDampCoef.store(std::min(kMaxCoefficient, noteHz((1.0f - v) * 40.0f + 100.0f) * w), std::memory_order_relaxed);
}

template <int N>
void SpringReverbBase<N>::setParamReverbTime(float v)
{
    m_time.store(60.0f * v + 40.0f, std::memory_order_relaxed);
    updateDecay();
    commitTargets(true);
}

template <int N>
void SpringReverbBase<N>::setParamReverb(float v)
{
    m_mix.store(v, std::memory_order_relaxed);
    if (switchState() == kOn) {
        m_targets[kWetGainLane].store(v * v, std::memory_order_relaxed);
        commitTargets(false);
    }
}

template <int N>
void SpringReverbBase<N>::setParamSpringLength(float v)
{
    m_length.store(109.0f * v + 1.0f, std::memory_order_relaxed);
    updateDecay();
    updateLengths();
    commitTargets(true);
}

template <int N>
void SpringReverbBase<N>::setParamBass(float v)
{
    m_bass.store(v, std::memory_order_relaxed);
    updateBass();
    commitTargets(true);
}

template <int N>
void SpringReverbBase<N>::setParamLowDamping(float v)
{
    m_lowDamp.store(v, std::memory_order_relaxed);
    updateLowDamping();
    commitTargets(true);
}

template <int N>
void SpringReverbBase<N>::setParamHighDamping(float v)
{
    m_highDamp.store(v, std::memory_order_relaxed);
    updateHighDamping();
}

template <int N>
void SpringReverbBase<N>::setParamInputMute(bool muted)
{
    m_inputMute.store(muted, std::memory_order_relaxed);
    if (switchState() == kOn) {
        m_targets[kInputGainLane].store(muted ? 0.0f : 1.0f, std::memory_order_relaxed);
        commitTargets(false);
    }
}

// ---- switch ----

template <int N>
void SpringReverbBase<N>::switchOn(bool fade)
{
    if (switchState() != kOn)
        return;
    m_targets[kInputGainLane].store(m_inputMute.load(std::memory_order_relaxed) ? 0.0f : 1.0f, std::memory_order_relaxed);
    const float mix = m_mix.load(std::memory_order_relaxed);
    m_targets[kWetGainLane].store(mix * mix, std::memory_order_relaxed);
    if (!fade)
        m_jumpPending.store(true, std::memory_order_relaxed);
    m_targetsPending.store(true, std::memory_order_release);
}

template <int N>
void SpringReverbBase<N>::switchOffEffect(bool fade)
{
    m_targets[kInputGainLane].store(0.0f, std::memory_order_relaxed);
    m_targets[kWetGainLane].store(0.0f, std::memory_order_relaxed);
    if (!fade)
        m_jumpPending.store(true, std::memory_order_relaxed);
    m_targetsPending.store(true, std::memory_order_release);
}

// ---- audio thread ----

template <int N>
void SpringReverbBase<N>::beginSpan()
{
    if (m_targetsPending.exchange(false, std::memory_order_acq_rel)) {
        for (int i = 0; i < kRampLanes; ++i)
            m_ramp.target[i] = m_targets[i].load(std::memory_order_relaxed);
        m_ramp.requestUpdate();
        if (m_jumpPending.exchange(false, std::memory_order_acq_rel))
            m_ramp.jumpToTargets();
    }
    m_kH = m_highDampCoef.load(std::memory_order_relaxed);
}

template <int N>
void SpringReverbBase<N>::updateBlock()
{
    beginSpan();
    if (m_ramp.update())
        endFadeOut();
}

// ---- life cycle ----

template <int N>
void SpringReverbBase<N>::setSpringConstants(const SpringConstants (&constants)[N])
{
    for (int j = 0; j < N; ++j) {
        SpringLine& spring = m_springs[j];
        spring.constants = constants[j];
        for (int b = 0; b < kBanks; ++b)
            for (int k = 0; k < kStagesPerBank; ++k) {
                spring.readPosition[b][k] = 0;
                spring.previousOutput[b][k] = spring.fraction[b][k] = spring.previousRead[b][k] = 0.0f;
                spring.wholeDelay[b][k] = 0;
            }
    }
}

template <int N>
bool SpringReverbBase<N>::init()
{
    m_ramp.clear();
    for (auto& target : m_targets)
        target.store(0.0f, std::memory_order_relaxed);
    m_targetsPending.store(false, std::memory_order_relaxed);
    m_jumpPending.store(false, std::memory_order_relaxed);
    m_time.store(0.0f, std::memory_order_relaxed);
    m_mix.store(0.0f, std::memory_order_relaxed);
    m_length.store(0.0f, std::memory_order_relaxed);
    for (int j = 0; j < kLanes; ++j)
        m_feedback[j] = m_bassState[j] = m_lowState[j] = m_highState[j] = m_bandState[j] = m_notchLowState[j] = 0.0f;
    resetEffect();
    // The coefficients come out 0 until prepare gives the rate.
    setParamHighDamping(0.0f);
    setParamLowDamping(0.0f);
    setParamBass(0.0f);
    setParamInputMute(false);
    if (switchState() == kOn) {
        m_targets[kInputGainLane].store(1.0f, std::memory_order_relaxed);
        m_targetsPending.store(true, std::memory_order_release);
    }
    beginSpan();
    return true;
}

template <int N>
void SpringReverbBase<N>::release()
{
    freeBuffers();
}

template <int N>
void SpringReverbBase<N>::prepareEffect(float sampleRate, int32_t blockSize, int32_t /*channelCount*/)
{
    m_ramp.prepare(sampleRate, blockSize);
    m_omegaScale.store(sampleRate > 0.0f ? kTwoPi / sampleRate : 0.0f, std::memory_order_relaxed);

    const int32_t allpassSize = sizeAbove(sampleRate * kAllpassSeconds);
    const int32_t delaySize = sizeAbove(sampleRate * kDelaySeconds);
    freeBuffers();
    const std::size_t floatsPerSpring =
        static_cast<std::size_t>(kBanks) * kLanes * static_cast<std::size_t>(allpassSize) + 2 * static_cast<std::size_t>(delaySize);
    const std::size_t bytes = N * floatsPerSpring * sizeof(float);
    m_buffers = static_cast<float*>(::operator new(bytes, std::align_val_t{kBufferAlignment}));
    std::memset(m_buffers, 0, bytes);
    float* next = m_buffers;
    for (SpringLine& spring : m_springs) {
        for (float*& bank : spring.bank) {
            bank = next;
            next += static_cast<std::size_t>(kLanes) * allpassSize;
        }
        spring.delayA = next;
        next += delaySize;
        spring.delayB = next;
        next += delaySize;
    }

    m_allpassMask = allpassSize - 1;
    m_delayMask = delaySize - 1;
    m_delaySizeF = static_cast<float>(delaySize);
    m_delayLimit.store(delaySize, std::memory_order_relaxed);

    const float samplesPerMs = sampleRate / 1000.0f;
    m_samplesPerMs.store(samplesPerMs, std::memory_order_relaxed);
    for (int j = 0; j < N; ++j) {
        SpringLine& spring = m_springs[j];
        float delay = spring.constants.stageMs * samplesPerMs;
        for (int stage = 0; stage < kBanks * kStagesPerBank; ++stage) {
            const int b = stage / kStagesPerBank, k = stage % kStagesPerBank;
            const int32_t whole = truncated(delay, allpassSize - 1);
            spring.wholeDelay[b][k] = whole;
            spring.fraction[b][k] = delay - std::trunc(delay);
            delay *= spring.constants.stageRatio;
        }
        m_notchT[j] = sampleRate > 0.0f ? std::max(0.0f, noteHz(spring.constants.notchNote) * 2.0f / sampleRate) : 0.0f;
        m_notchK[j] = 2.0f - 2.0f * spring.constants.notchQ;
    }

    updateHighDamping();
    updateLowDamping();
    updateBass();
    updateDecay();
    updateLengths();
    commitTargets(true);
    beginSpan();
}

template <int N>
void SpringReverbBase<N>::resetEffect()
{
    m_allpassWrite = 0;
    m_delayWrite = 0;
    for (int j = 0; j < kLanes; ++j)
        m_feedback[j] = m_bassState[j] = m_lowState[j] = m_highState[j] = m_bandState[j] = m_notchLowState[j] = 0.0f;
    for (SpringLine& spring : m_springs) {
        for (int b = 0; b < kBanks; ++b) {
            if (spring.bank[b] != nullptr)
                std::fill_n(spring.bank[b], static_cast<std::size_t>(kLanes) * (m_allpassMask + 1), 0.0f);
            for (int k = 0; k < kStagesPerBank; ++k) {
                // Each stage stays its delay behind the write position.
                spring.readPosition[b][k] = (m_allpassMask + 1 - spring.wholeDelay[b][k]) & m_allpassMask;
                spring.previousOutput[b][k] = spring.previousRead[b][k] = 0.0f;
            }
        }
        if (spring.delayA != nullptr) {
            std::fill_n(spring.delayA, m_delayMask + 1, 0.0f);
            std::fill_n(spring.delayB, m_delayMask + 1, 0.0f);
        }
    }
}

template class SpringReverbBase<2>;
template class SpringReverbBase<4>;

} // namespace OVN::DSP
