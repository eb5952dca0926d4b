#include "dsp/resampler/Resampler.h"

#include "dsp/resampler/KaiserSinc.h"
#include "dsp/resampler/detail/Float4.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace OVN::DSP {

namespace {

using detail::Float4;

// What a channel without input reads, sample after sample (its stride is 0).
constexpr float kSilentSample = 0.0f;

// Inputs a whole-factor conversion takes into a line at once, and the floats of a line: the
// filter's window of history followed by a chunk.
constexpr uint32_t kChunk = 64;
constexpr uint32_t kLineFloats = Resampler::kPolyphaseTaps + kChunk;
// Window index of the input kPolyphaseDelay samples before the newest.
constexpr uint32_t kDelayedTap = Resampler::kPolyphaseTaps - 1 - Resampler::kPolyphaseDelay;

// Whole-factor kinds and arbitrary ratios further apart than this are not supported.
constexpr double kMaxRateRatio = 1 << 20;

uint32_t roundUpTo16(uint32_t n) { return (n + 15u) & ~15u; }

void fillZeros(float* out, uint32_t from, uint32_t to)
{
    if (from < to)
        std::memset(out + from, 0, sizeof(float) * (to - from));
}

double binomial(uint32_t n, uint32_t k)
{
    uint64_t value = 1;
    for (uint32_t i = 1; i <= k; ++i)
        value = value * (n - k + i) / i;
    return static_cast<double>(value);
}

// One side of a tap's weight: kernel segment `segment` evaluated at r = base + slope * mu.
struct Side {
    int32_t segment;
    double base;
    double slope;
};

} // namespace

void Resampler::setup(float inRate, float outRate, uint32_t channels, int32_t quality)
{
    if (m_kind != Kind::None && inRate == m_inRate && outRate == m_outRate && channels == m_channelCount)
        return;
    if (m_kind != Kind::None)
        release();
    const bool ratesUsable = std::isfinite(inRate) && std::isfinite(outRate) && inRate > 0.0f && outRate > 0.0f
        && static_cast<double>(inRate) / outRate < kMaxRateRatio
        && static_cast<double>(outRate) / inRate < kMaxRateRatio;
    if (!ratesUsable)
        return;

    m_channelCount = channels;
    m_inRate = inRate;
    m_outRate = outRate;
    m_ratio = outRate / inRate;
    // The step per output is stepInt + stepNum / stepDen input samples.
    m_stepDen = outRate;
    m_stepInt = 0;
    m_stepNum = inRate;
    if (inRate >= outRate) {
        double whole = std::floor(static_cast<double>(inRate) / outRate);
        double rest = static_cast<double>(inRate) - whole * outRate;
        if (rest < 0.0) {
            whole -= 1.0;
            rest += outRate;
        } else if (rest >= outRate) {
            whole += 1.0;
            rest -= outRate;
        }
        m_stepInt = static_cast<uint32_t>(whole);
        m_stepNum = static_cast<float>(rest);
    }

    const float inverse = inRate / outRate;
    if (m_ratio == 1.0f) {
        m_kind = Kind::Copy;
        m_latencySamples = 0;
    } else if (m_ratio == std::floor(m_ratio)) {
        m_kind = m_ratio == 2.0f ? Kind::Upsample2x : Kind::Upsample;
        m_factor = static_cast<uint32_t>(m_ratio);
        m_stepNum = 1.0f;
        m_stepDen = m_ratio;
        buildPolyphase();
    } else if (inverse == std::floor(inverse)) {
        m_kind = m_ratio == 0.5f ? Kind::Downsample2x : Kind::Downsample;
        m_factor = static_cast<uint32_t>(inverse);
        buildPolyphase();
    } else {
        m_kind = Kind::Arbitrary;
        buildFarrow(InterpolationKernel::forQuality(quality));
    }

    if (m_kind != Kind::Copy && channels > 0)
        m_active.resize(channels);
    m_pending = 1;
    m_phase = 0.0f;
    m_ringPos = 0;
}

void Resampler::buildPolyphase()
{
    const bool up = m_kind == Kind::Upsample || m_kind == Kind::Upsample2x;
    const uint32_t factor = m_factor;
    m_outGain = m_ratio;
    m_latencySamples = up ? kPolyphaseDelay : kPolyphaseDelay * factor;

    // Row p - 1 holds phase p's taps k(a_p - 8 + tau), tau = 0 (newest input) ... 15, stored in
    // window order: index i = 15 - tau.
    m_coefficients.assign(static_cast<size_t>(factor - 1) * kPolyphaseTaps, 0.0f);
    for (uint32_t p = 1; p < factor; ++p) {
        const double offset = up ? static_cast<double>(p) / factor : 1.0 - static_cast<double>(p) / factor;
        float* row = m_coefficients.data() + static_cast<size_t>(p - 1) * kPolyphaseTaps;
        for (uint32_t i = 0; i < kPolyphaseTaps; ++i) {
            const double tau = static_cast<double>(kPolyphaseTaps - 1 - i);
            const double x = offset - static_cast<double>(kPolyphaseDelay) + tau;
            row[i] = kaiserSinc(static_cast<float>(x), kPolyphaseTaps, kKaiserShape);
        }
    }

    // Up: one line of inputs. Down: one line per position in a group; the last one (the
    // input completing the group) is only ever read kPolyphaseDelay groups later.
    allocateHistories(up ? kLineFloats : kLineFloats * factor);
}

void Resampler::buildFarrow(const InterpolationKernel& kernel)
{
    const uint32_t points = kernel.points();
    const uint32_t order = kernel.order();
    const int32_t segments = static_cast<int32_t>(kernel.segments());
    const bool up = m_ratio > 1.0f;
    const double g = up ? 1.0 : static_cast<double>(m_ratio);
    const double half = points / 2.0;

    m_order = order;
    m_taps = up ? points
                : static_cast<uint32_t>(std::ceil(static_cast<double>(m_inRate) * points / static_cast<double>(m_outRate)));
    const double delay = up ? half : points / (2.0 * static_cast<double>(m_ratio));
    m_latencySamples = static_cast<uint32_t>(std::lround(delay));
    m_phaseScale = 1.0f / m_stepDen;
    m_farrowGroups = (m_taps + 3) / 4;
    m_ringLength = 4 * m_farrowGroups;

    const uint32_t groupFloats = 4 + 8 * (order + 1);
    m_farrowTable.assign(static_cast<size_t>(m_farrowGroups) * groupFloats, 0.0f);
    m_coefficients.assign(m_ringLength, 0.0f);

    // Coefficient of mu^k of g * K(base + slope * mu) on one kernel segment.
    auto coefficient = [&](const Side& side, uint32_t k) {
        if (side.segment < 0 || side.segment >= segments)
            return 0.0;
        double sum = 0.0;
        for (uint32_t l = k; l <= order; ++l)
            sum += kernel.coefficient(static_cast<uint32_t>(side.segment), l) * binomial(l, k)
                 * std::pow(side.base, static_cast<double>(l - k));
        return g * std::pow(side.slope, static_cast<double>(k)) * sum;
    };

    for (uint32_t j = 0; j < m_taps; ++j) {
        // Tap j weighs the input j samples before the newest; its weight at phase mu is
        // g * K(|x_j + g mu|), a polynomial in mu on each side of at most one breakpoint.
        const double x = j * g - half;
        const double magnitude = std::fabs(x);
        const int32_t s = static_cast<int32_t>(std::floor(magnitude));
        const double fraction = magnitude - s;
        Side below{};
        Side above{};
        double breakpoint = 0.0;
        if (x >= 0.0) {
            below = {s, magnitude, g};
            above = {s + 1, magnitude, g};
            breakpoint = (1.0 - fraction) / g;
        } else if (fraction > 0.0) {
            below = {s, magnitude, -g};
            breakpoint = fraction / g;
            above = x + g > 0.0 ? Side{0, -magnitude, g} : Side{std::max(s - 1, 0), magnitude, -g};
        } else {
            // |x| falls from a whole number: one segment up to mu = 1, which it reaches only at
            // mu = 1 itself when g = 1, where the next segment meets it.
            below = {s - 1, magnitude, -g};
            above = below;
            breakpoint = 1.0 / g;
        }

        // Window position of tap j: the newest input is last; unused positions lead.
        const uint32_t position = m_ringLength - 1 - j;
        float* group = m_farrowTable.data() + static_cast<size_t>(position / 4) * groupFloats;
        const uint32_t lane = position % 4;
        group[lane] = static_cast<float>(breakpoint);
        for (uint32_t k = 0; k <= order; ++k) {
            float* powers = group + 4 + 8 * (order - k);
            powers[lane] = static_cast<float>(coefficient(below, k));
            powers[4 + lane] = static_cast<float>(coefficient(above, k));
        }
    }
    allocateHistories(2 * m_ringLength);
}

void Resampler::allocateHistories(uint32_t floatsPerChannel)
{
    m_historyStride = roundUpTo16(floatsPerChannel);
    m_histories.assign(static_cast<size_t>(m_historyStride) * m_channelCount, 0.0f);
}

void Resampler::release()
{
    *this = Resampler();
}

void Resampler::clear()
{
    std::fill(m_histories.begin(), m_histories.end(), 0.0f);
    m_pending = 1;
    m_phase = 0.0f;
    m_ringPos = 0;
}

void Resampler::restartChannel(uint32_t channel)
{
    if (m_historyStride == 0)
        return;
    float* history = m_histories.data() + static_cast<size_t>(channel) * m_historyStride;
    std::memset(history, 0, sizeof(float) * m_historyStride);
}

void Resampler::addActiveChannel(uint32_t channel, const float* in, float* out)
{
    ActiveChannel& active = m_active[m_activeCount++];
    active.in = in != nullptr ? in : &kSilentSample;
    active.inStride = in != nullptr ? 1 : 0;
    active.out = out;
    active.history = m_historyStride != 0 ? m_histories.data() + static_cast<size_t>(channel) * m_historyStride : nullptr;
}

void Resampler::process(const float* const* in, uint32_t inFrames, float* const* out, uint32_t outFrames,
                        uint32_t channels)
{
    if (inFrames == 0 && outFrames == 0)
        return;
    if (m_kind == Kind::None)
        return;
    if (m_kind == Kind::Copy) {
        if (out == nullptr)
            return;
        const uint32_t copied = std::min(inFrames, outFrames);
        for (uint32_t c = 0; c < channels; ++c) {
            float* target = out[c];
            if (target == nullptr)
                continue;
            const float* source = in != nullptr ? in[c] : nullptr;
            if (source == nullptr)
                fillZeros(target, 0, copied);
            else if (source != target)
                std::memmove(target, source, sizeof(float) * copied);
            fillZeros(target, copied, outFrames);
        }
        return;
    }
    beginChannels();
    if (out != nullptr) {
        for (uint32_t c = 0; c < m_channelCount; ++c) {
            if (out[c] == nullptr)
                restartChannel(c);
            else
                addActiveChannel(c, in != nullptr ? in[c] : nullptr, out[c]);
        }
    }
    if (m_activeCount == 0) {
        skip(inFrames, outFrames);
        return;
    }
    convertActive(inFrames, outFrames);
}

void Resampler::convertActive(uint32_t inFrames, uint32_t outFrames)
{
    switch (m_kind) {
    case Kind::Arbitrary:
        convertArbitrary(inFrames, outFrames);
        break;
    case Kind::Upsample:
    case Kind::Upsample2x:
        convertUp(inFrames, outFrames);
        break;
    case Kind::Downsample:
    case Kind::Downsample2x:
        convertDown(inFrames, outFrames);
        break;
    case Kind::None:
    case Kind::Copy:
        break;
    }
}

// ---- Whole factors -------------------------------------------------------------------------
//
// Each input stream (up: the input; down: the inputs at one position of the groups) runs
// through a line of kPolyphaseTaps + kChunk floats: the last kPolyphaseTaps inputs, oldest
// first, followed by room for a chunk of new ones. A chunk is copied in, every output whose
// window lies in the line is computed four at a time (lane l takes the window starting l
// inputs later), and the line's last kPolyphaseTaps inputs move to its front. Inputs and
// outputs at the edges of a call go one at a time through the same sums in the same order,
// so the result does not depend on how the stream is split into calls.

namespace {

// Phase output of one window of kPolyphaseTaps inputs, taps in window order.
inline float phaseSum(const float* taps, const float* window)
{
    float sum = 0.0f;
    for (uint32_t k = 0; k < Resampler::kPolyphaseTaps; ++k)
        sum += taps[k] * window[k];
    return sum;
}

// The same for taps that mirror around the window's centre: only the first half is read.
inline float symmetricPhaseSum(const float* taps, const float* window)
{
    float sum = 0.0f;
    for (uint32_t k = 0; k < Resampler::kPolyphaseTaps / 2; ++k)
        sum += taps[k] * (window[k] + window[Resampler::kPolyphaseTaps - 1 - k]);
    return sum;
}

// Four phase outputs at once: lane l for the window that starts l inputs after `window`.
inline Float4 phaseSum4(const float* taps, const float* window)
{
    Float4 sum = detail::splat4(0.0f);
    for (uint32_t k = 0; k < Resampler::kPolyphaseTaps; ++k)
        sum += detail::splat4(taps[k]) * detail::load4(window + k);
    return sum;
}

inline Float4 symmetricPhaseSum4(const float* taps, const float* window)
{
    Float4 sum = detail::splat4(0.0f);
    for (uint32_t k = 0; k < Resampler::kPolyphaseTaps / 2; ++k)
        sum += detail::splat4(taps[k])
             * (detail::load4(window + k) + detail::load4(window + Resampler::kPolyphaseTaps - 1 - k));
    return sum;
}

// Copies `count` inputs from `first` on to `to`; a channel of stride 0 repeats its one value.
inline void readInputs(const float* in, uint32_t stride, size_t first, uint32_t count, float* to)
{
    if (stride == 0)
        std::fill(to, to + count, *in);
    else
        std::memcpy(to, in + first, sizeof(float) * count);
}

// Drops the oldest `count` inputs of a line, keeping its last kPolyphaseTaps at the front.
inline void advanceLine(float* line, uint32_t count)
{
    std::memmove(line, line + count, sizeof(float) * Resampler::kPolyphaseTaps);
}

} // namespace

template <bool Symmetric>
float Resampler::phaseOutput(const float* window, uint32_t phase) const
{
    if (phase == 0)
        return window[kDelayedTap];  // phase 0 falls on an input sample: a pure delay
    if constexpr (Symmetric)
        return symmetricPhaseSum(m_coefficients.data(), window);
    else
        return phaseSum(m_coefficients.data() + static_cast<size_t>(phase - 1) * kPolyphaseTaps, window);
}

template <bool Symmetric>
Resampler::RunState Resampler::upsampleChannel(const ActiveChannel& channel, uint32_t inFrames,
                                               uint32_t outFrames) const
{
    RunState state{m_pending, static_cast<uint32_t>(m_phase)};
    const uint32_t factor = m_factor;
    float* line = channel.history;
    float* out = channel.out;
    uint32_t i = 0;
    uint32_t o = 0;

    // The rest of the period of the input read last.
    if (state.pending == 0) {
        while (o < outFrames && state.phase < factor)
            out[o++] = phaseOutput<Symmetric>(line, state.phase++);
        if (state.phase == factor) {
            state.phase = 0;
            state.pending = 1;
        }
    }

    // Whole periods, a chunk of inputs at a time.
    while (state.pending == 1 && i < inFrames && outFrames - o >= factor) {
        const uint32_t count = std::min({kChunk, inFrames - i, (outFrames - o) / factor});
        readInputs(channel.in, channel.inStride, i, count, line + kPolyphaseTaps);
        float* target = out + o;
        uint32_t j = 0;
        for (; j + 4 <= count; j += 4) {
            const float* window = line + 1 + j;
            const Float4 delayed = detail::load4(window + kDelayedTap);
            if constexpr (Symmetric) {
                const Float4 between = symmetricPhaseSum4(m_coefficients.data(), window);
                detail::store4(target + 2 * j, __builtin_shufflevector(delayed, between, 0, 4, 1, 5));
                detail::store4(target + 2 * j + 4, __builtin_shufflevector(delayed, between, 2, 6, 3, 7));
            } else {
                for (uint32_t l = 0; l < 4; ++l)
                    target[(j + l) * factor] = delayed[l];
                for (uint32_t p = 1; p < factor; ++p) {
                    const Float4 y = phaseSum4(m_coefficients.data() + static_cast<size_t>(p - 1) * kPolyphaseTaps, window);
                    for (uint32_t l = 0; l < 4; ++l)
                        target[(j + l) * factor + p] = y[l];
                }
            }
        }
        for (; j < count; ++j)
            for (uint32_t p = 0; p < factor; ++p)
                target[j * factor + p] = phaseOutput<Symmetric>(line + 1 + j, p);
        advanceLine(line, count);
        i += count;
        o += count * factor;
    }

    // A period that the outputs end within.
    if (state.pending == 1 && i < inFrames && o < outFrames) {
        readInputs(channel.in, channel.inStride, i++, 1, line + kPolyphaseTaps);
        advanceLine(line, 1);
        state.pending = 0;
        while (o < outFrames)
            out[o++] = phaseOutput<Symmetric>(line, state.phase++);
    }
    fillZeros(out, o, outFrames);
    return state;
}

template <bool Symmetric>
float Resampler::groupOutput(const float* history, uint32_t offset) const
{
    const uint32_t last = m_factor - 1;
    float sum = history[static_cast<size_t>(last) * kLineFloats + offset + kDelayedTap];
    if constexpr (Symmetric) {
        sum += symmetricPhaseSum(m_coefficients.data(), history + offset);
    } else {
        for (uint32_t r = 0; r < last; ++r)
            sum += phaseSum(m_coefficients.data() + static_cast<size_t>(r) * kPolyphaseTaps,
                            history + static_cast<size_t>(r) * kLineFloats + offset);
    }
    return sum * m_outGain;
}

template <bool Symmetric>
Resampler::RunState Resampler::downsampleChannel(const ActiveChannel& channel, uint32_t inFrames,
                                                 uint32_t outFrames) const
{
    RunState state{m_pending, 0};
    const uint32_t factor = m_factor;
    float* history = channel.history;  // one line per position in a group
    float* out = channel.out;
    uint32_t i = 0;
    uint32_t o = 0;

    // One input at a time into the group under way (slot kPolyphaseTaps of each line); a
    // completed group is emitted when there is an output frame for it, else it waits.
    auto single = [&](bool toBoundary) {
        for (;;) {
            if (state.pending == 0) {
                if (o == outFrames)
                    return;
                out[o++] = groupOutput<Symmetric>(history, 1);
                for (uint32_t r = 0; r < factor; ++r)
                    advanceLine(history + static_cast<size_t>(r) * kLineFloats, 1);
                state.pending = static_cast<int32_t>(factor);
            }
            if (toBoundary && state.pending == static_cast<int32_t>(factor))
                return;
            if (i == inFrames)
                return;
            const uint32_t position = factor - static_cast<uint32_t>(state.pending);
            readInputs(channel.in, channel.inStride, i++, 1,
                       history + static_cast<size_t>(position) * kLineFloats + kPolyphaseTaps);
            --state.pending;
        }
    };

    single(true);
    // Whole groups, a chunk at a time.
    while (state.pending == static_cast<int32_t>(factor) && inFrames - i >= factor && o < outFrames) {
        const uint32_t count = std::min({kChunk, (inFrames - i) / factor, outFrames - o});
        for (uint32_t r = 0; r < factor; ++r) {
            float* line = history + static_cast<size_t>(r) * kLineFloats + kPolyphaseTaps;
            if (channel.inStride == 0)
                std::fill(line, line + count, *channel.in);
            else
                for (uint32_t j = 0; j < count; ++j)
                    line[j] = channel.in[i + static_cast<size_t>(j) * factor + r];
        }
        const Float4 gain = detail::splat4(m_outGain);
        const float* delayLine = history + static_cast<size_t>(factor - 1) * kLineFloats;
        uint32_t j = 0;
        for (; j + 4 <= count; j += 4) {
            Float4 sum = detail::load4(delayLine + 1 + j + kDelayedTap);
            if constexpr (Symmetric) {
                sum += symmetricPhaseSum4(m_coefficients.data(), history + 1 + j);
            } else {
                for (uint32_t r = 0; r + 1 < factor; ++r)
                    sum += phaseSum4(m_coefficients.data() + static_cast<size_t>(r) * kPolyphaseTaps,
                                     history + static_cast<size_t>(r) * kLineFloats + 1 + j);
            }
            detail::store4(out + o + j, sum * gain);
        }
        for (; j < count; ++j)
            out[o + j] = groupOutput<Symmetric>(history, 1 + j);
        for (uint32_t r = 0; r < factor; ++r)
            advanceLine(history + static_cast<size_t>(r) * kLineFloats, count);
        i += count * factor;
        o += count;
    }
    single(false);
    fillZeros(out, o, outFrames);
    return state;
}

void Resampler::convertUp(uint32_t inFrames, uint32_t outFrames)
{
    RunState state{m_pending, static_cast<uint32_t>(m_phase)};
    for (uint32_t c = 0; c < m_activeCount; ++c)
        state = m_kind == Kind::Upsample2x ? upsampleChannel<true>(m_active[c], inFrames, outFrames)
                                           : upsampleChannel<false>(m_active[c], inFrames, outFrames);
    m_pending = state.pending;
    m_phase = static_cast<float>(state.phase);
}

void Resampler::convertDown(uint32_t inFrames, uint32_t outFrames)
{
    RunState state{m_pending, 0};
    for (uint32_t c = 0; c < m_activeCount; ++c)
        state = m_kind == Kind::Downsample2x ? downsampleChannel<true>(m_active[c], inFrames, outFrames)
                                             : downsampleChannel<false>(m_active[c], inFrames, outFrames);
    m_pending = state.pending;
}

// ---- Arbitrary ratios ----------------------------------------------------------------------

namespace {

// Weights of every tap at phase mu: per lane, both sides' polynomials by Horner's rule (two
// independent chains), then the side that mu lies on.
template <uint32_t Order>
void farrowWeights(const float* table, uint32_t groups, float mu, float* weights)
{
    constexpr uint32_t groupFloats = 4 + 8 * (Order + 1);
    const Float4 mu4 = detail::splat4(mu);
    for (uint32_t g = 0; g < groups; ++g, table += groupFloats, weights += 4) {
        const float* powers = table + 4;
        Float4 below = detail::load4(powers);
        Float4 above = detail::load4(powers + 4);
        for (uint32_t k = 1; k <= Order; ++k) {
            below = below * mu4 + detail::load4(powers + 8 * k);
            above = above * mu4 + detail::load4(powers + 8 * k + 4);
        }
        detail::store4(weights, mu4 >= detail::load4(table) ? above : below);
    }
}

} // namespace

void Resampler::computeWeights(float mu)
{
    const float* table = m_farrowTable.data();
    float* weights = m_coefficients.data();
    if (m_order == 5)
        farrowWeights<5>(table, m_farrowGroups, mu, weights);
    else
        farrowWeights<3>(table, m_farrowGroups, mu, weights);
}

void Resampler::pushArbitrary(uint32_t first, uint32_t count)
{
    if (count == 0)
        return;
    const uint32_t length = m_ringLength;
    if (count > length) {
        // Only the last `length` inputs stay in the ring.
        const uint32_t dropped = count - length;
        first += dropped;
        m_ringPos = static_cast<uint32_t>((static_cast<uint64_t>(m_ringPos) + dropped) % length);
        count = length;
    }
    for (uint32_t c = 0; c < m_activeCount; ++c) {
        const ActiveChannel& channel = m_active[c];
        float* ring = channel.history;
        uint32_t pos = m_ringPos;
        for (uint32_t s = 0; s < count; ++s) {
            const float x = channel.in[static_cast<size_t>(first + s) * channel.inStride];
            ring[pos] = x;
            ring[pos + length] = x;
            if (++pos == length)
                pos = 0;
        }
    }
    m_ringPos = (m_ringPos + count) % length;
}

void Resampler::convertArbitrary(uint32_t inFrames, uint32_t outFrames)
{
    uint32_t consumed = std::min(static_cast<uint32_t>(std::max(m_pending, 0)), inFrames);
    pushArbitrary(0, consumed);
    m_pending -= static_cast<int32_t>(consumed);

    const float* weights = m_coefficients.data();
    uint32_t o = 0;
    for (; o < outFrames && m_pending <= 0; ++o) {
        computeWeights(m_phase * m_phaseScale);
        for (uint32_t c = 0; c < m_activeCount; ++c) {
            const ActiveChannel& channel = m_active[c];
            channel.out[o] = detail::dot(weights, channel.history + m_ringPos, m_ringLength);
        }
        uint32_t step = m_stepInt;
        m_phase += m_stepNum;
        if (m_phase > m_stepDen) {
            m_phase -= m_stepDen;
            ++step;
        }
        const uint32_t taken = std::min(step, inFrames - consumed);
        pushArbitrary(consumed, taken);
        consumed += taken;
        m_pending = static_cast<int32_t>(step - taken);
    }
    for (uint32_t c = 0; c < m_activeCount; ++c)
        fillZeros(m_active[c].out, o, outFrames);
}

// ---- Frame state ---------------------------------------------------------------------------

void Resampler::skip(uint32_t inFrames, uint32_t outFrames)
{
    if (m_kind == Kind::None || m_kind == Kind::Copy)
        return;
    const double num = m_stepNum;
    const double den = m_stepDen;
    const double steps = std::floor(num * outFrames / den);
    double phase = static_cast<double>(m_phase) + num * outFrames - steps * den;
    double carry = 0.0;
    if (phase >= den) {
        phase -= den;
        carry = 1.0;
    }
    double pending = static_cast<double>(outFrames) * m_stepInt + m_pending + steps + carry - inFrames;
    // More input than the outputs needed is dropped, as a processing call drops it.
    double most = std::numeric_limits<int32_t>::max();
    if (m_kind == Kind::Upsample || m_kind == Kind::Upsample2x)
        most = 1.0;
    else if (m_kind == Kind::Downsample || m_kind == Kind::Downsample2x)
        most = m_factor;
    m_pending = static_cast<int32_t>(std::clamp(pending, 0.0, most));
    m_phase = static_cast<float>(phase);
}

uint32_t Resampler::outputFramesFor(uint32_t inFrames) const
{
    if (m_kind == Kind::None)
        return 0;
    if (m_kind == Kind::Copy)
        return inFrames;
    const double den = static_cast<double>(m_stepDen) * m_stepInt + m_stepNum;
    if (!(den > 0.0))
        return 0;
    const double num = static_cast<double>(m_stepDen) * (static_cast<double>(inFrames) + 1.0 - m_pending) - m_phase;
    const double frames = std::ceil(num / den);
    if (!(frames > 0.0))
        return 0;
    return frames >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(frames);
}

int32_t Resampler::scaleRangeLength(int32_t length, float ratio)
{
    const double scaled = std::round(static_cast<double>(length) * ratio);
    return static_cast<int32_t>(std::clamp(scaled, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

} // namespace OVN::DSP
