#pragma once
// Block-by-block sample-rate converter for multichannel float audio, keeping its filter history
// across blocks. `setup`, `release` and `clear` run on the owner's preparing or resetting thread;
// the processing calls run on the audio thread and never allocate, lock or wait.

#include "dsp/resampler/InterpolationKernel.h"
#include "dsp/resampler/detail/AlignedFloats.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace OVN::DSP {

// How the converter reaches into an audio block type. The converter library knows no block
// type of its own: the owner of one specialises this template with these static members:
//   uint32_t channelCount(const Block&);
//   uint32_t frameCount(const Block&);
//   uint32_t viewOffset(const Block&);          frames the channel pointers are advanced by
//   float* const* channels(const Block&);       null when the block has no channel pointers
//   bool isAllSilent(const Block&);
//   bool isChannelSilent(const Block&, uint32_t channel);
//   void invalidatePeak(Block&, uint32_t channel);
//   void copyFrom(Block& out, const Block& in);  the whole input, silence marks and ranges too
//   double rangeValue(const Block&);
//   std::pair<int32_t, int32_t> rangeEntry(const Block&, uint32_t index);   index < 16
//   void clearRanges(Block&);
//   void setRangeValue(Block&, double);
//   void setRangeEntry(Block&, uint32_t index, int32_t first, int32_t second);
template <class Block>
struct ResamplerBlockAccess;

class Resampler {
public:
    enum class Kind : uint32_t {
        None = 0,         // before the first setup and after release
        Arbitrary = 1,    // any other ratio: piecewise-polynomial (Farrow) interpolation
        Copy = 2,         // equal rates
        Upsample = 3,     // up by a whole factor other than 2
        Downsample = 4,   // down by a whole factor other than 2
        Upsample2x = 5,
        Downsample2x = 6,
    };

    // Taps per phase of the whole-factor filters, and their delay in input (up) or output
    // (down) samples: half of those taps.
    static constexpr uint32_t kPolyphaseTaps = 16;
    static constexpr uint32_t kPolyphaseDelay = kPolyphaseTaps / 2;
    static constexpr float kKaiserShape = 8.0f;
    // The range list of a block holds at most this many entries; a first value of INT_MAX ends it.
    static constexpr uint32_t kMaxRanges = 16;

    Resampler() = default;
    ~Resampler() = default;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    Resampler(Resampler&&) noexcept = default;
    Resampler& operator=(Resampler&&) noexcept = default;

    // Prepares the conversion from inRate to outRate for `channels` channels with the kernel of
    // `quality` (0 ... 2; only the arbitrary kind uses it). Does nothing when both rates and
    // the channel count are the current ones, even when the quality differs. Rates that are not
    // positive and finite leave the converter released (kind None, converting nothing).
    void setup(float inRate, float outRate, uint32_t channels, int32_t quality);
    // Frees every table and history; the next setup always rebuilds.
    void release();
    // Zeroes every channel's history and returns to the state right after setup.
    void clear();

    // Converts inFrames frames of in[0 ... channelCount - 1] into outFrames frames of out[...].
    // outFrames should be outputFramesFor(inFrames): outputs that the input cannot serve are
    // written as 0, and input beyond what the outputs need is dropped. A null input channel
    // reads as silence; a null output channel is not converted and restarts from silence.
    // The Copy kind copies the first `channels` channels instead (other kinds ignore it).
    void process(const float* const* in, uint32_t inFrames, float* const* out, uint32_t outFrames,
                 uint32_t channels);

    // Converts one block into another: inFrames < 0 means the input block's frame count; the
    // output block's frame count is the number of output frames. Silent input channels are not
    // converted (their history restarts from silence, their output is left alone); the range
    // list follows the conversion. The Copy kind copies the whole block.
    template <class Block>
    void processBuffer(const Block& in, Block& out, int32_t inFrames = -1);
    // The same over two lists of blocks with a common frame count each: the converter's
    // channels are the blocks' channels in list order; block i of `in` goes to block i of `out`.
    template <class Block>
    void processBuffers(std::span<const Block* const> in, std::span<Block* const> out, int32_t inFrames = -1);

    // Advances the frame state as if inFrames had been converted into outFrames, without audio.
    void skip(uint32_t inFrames, uint32_t outFrames);

    // Output frames that inFrames input frames give from the current state:
    // ceil((stepDen * (inFrames + 1 - pending) - phase) / (stepDen * stepInt + stepNum)).
    uint32_t outputFramesFor(uint32_t inFrames) const;

    Kind kind() const { return m_kind; }
    uint32_t channelCount() const { return m_channelCount; }
    float inRate() const { return m_inRate; }
    float outRate() const { return m_outRate; }
    float ratio() const { return m_ratio; }
    uint32_t stepInt() const { return m_stepInt; }
    float stepNum() const { return m_stepNum; }
    float stepDen() const { return m_stepDen; }
    // Delay in input samples.
    uint32_t latencySamples() const { return m_latencySamples; }
    // Input samples still to be read before the next output can be produced.
    int32_t pending() const { return m_pending; }
    // Arbitrary: position between input samples in units of 1 / stepDen; whole-factor up
    // kinds: the next output's phase (0 ... factor - 1); otherwise 0.
    float phase() const { return m_phase; }
    // Whole factor of the polyphase kinds, else 0.
    uint32_t factor() const { return m_factor; }
    // Arbitrary: taps of the interpolation filter, else 0.
    uint32_t taps() const { return m_taps; }

private:
    // Where a whole-factor conversion stands: the same for every channel after a call.
    struct RunState {
        int32_t pending;
        uint32_t phase;
    };

    // One channel of the current processing call.
    struct ActiveChannel {
        const float* in;    // the channel's input, or a single zero read again and again
        uint32_t inStride;  // 1, or 0 for a channel without input (silence)
        float* out;
        float* history;
    };

    void buildPolyphase();
    void buildFarrow(const InterpolationKernel& kernel);
    void allocateHistories(uint32_t floatsPerChannel);

    // A processing call is made of these: the channels that take part are gathered first, the
    // others restart from silence, then the gathered ones are converted together.
    void beginChannels() { m_activeCount = 0; }
    void addActiveChannel(uint32_t channel, const float* in, float* out);
    void restartChannel(uint32_t channel);
    void convertActive(uint32_t inFrames, uint32_t outFrames);

    template <class Block>
    void gatherBlock(const Block& in, Block* out, uint32_t firstChannel);
    template <class Block>
    void carryRanges(const Block& in, Block& out) const;
    static int32_t scaleRangeLength(int32_t length, float ratio);

    void convertArbitrary(uint32_t inFrames, uint32_t outFrames);
    void pushArbitrary(uint32_t first, uint32_t count);
    void computeWeights(float mu);
    template <bool Symmetric>
    RunState upsampleChannel(const ActiveChannel& channel, uint32_t inFrames, uint32_t outFrames) const;
    template <bool Symmetric>
    RunState downsampleChannel(const ActiveChannel& channel, uint32_t inFrames, uint32_t outFrames) const;
    template <bool Symmetric>
    float phaseOutput(const float* window, uint32_t phase) const;
    template <bool Symmetric>
    float groupOutput(const float* history, uint32_t offset) const;
    void convertUp(uint32_t inFrames, uint32_t outFrames);
    void convertDown(uint32_t inFrames, uint32_t outFrames);

    Kind m_kind = Kind::None;
    uint32_t m_channelCount = 0;
    float m_inRate = 0.0f;
    float m_outRate = 0.0f;
    float m_ratio = 0.0f;
    uint32_t m_stepInt = 0;
    float m_stepNum = 0.0f;
    float m_stepDen = 0.0f;
    uint32_t m_latencySamples = 0;
    int32_t m_pending = 0;
    float m_phase = 0.0f;

    // Whole-factor kinds.
    uint32_t m_factor = 0;
    float m_outGain = 0.0f;
    // Arbitrary kind.
    uint32_t m_taps = 0;
    uint32_t m_order = 0;
    float m_phaseScale = 0.0f;
    uint32_t m_farrowGroups = 0;          // groups of four taps
    detail::AlignedFloats m_farrowTable;  // per group: 4 breakpoints, then per power (highest
                                          // first) 4 coefficients below and 4 from the breakpoint

    // Whole-factor kinds: the factor - 1 nonzero phases' taps, each row in window order (the
    // oldest input's tap first). Arbitrary kind: the weights of the current output.
    detail::AlignedFloats m_coefficients;

    // Per channel, `m_historyStride` floats. Arbitrary: a mirrored ring (each value stored
    // twice, one ring length apart) so that the last `m_ringLength` inputs always lie
    // contiguous, oldest first, from the common ring position on. Whole factors: lines of the
    // last inputs followed by room for a chunk of new ones; up: one line of the inputs, down:
    // one line per position within a group of `factor` inputs.
    detail::AlignedFloats m_histories;
    uint32_t m_historyStride = 0;
    uint32_t m_ringLength = 0;
    uint32_t m_ringPos = 0;

    std::vector<ActiveChannel> m_active;  // channelCount entries, filled per call
    uint32_t m_activeCount = 0;
};

template <class Block>
void Resampler::gatherBlock(const Block& in, Block* out, uint32_t firstChannel)
{
    using Access = ResamplerBlockAccess<Block>;
    const uint32_t count = Access::channelCount(in);
    float* const* inChannels = Access::channels(in);
    const bool allSilent = inChannels == nullptr || Access::isAllSilent(in);
    float* const* outChannels = out != nullptr ? Access::channels(*out) : nullptr;
    const uint32_t outCount = out != nullptr ? Access::channelCount(*out) : 0;
    for (uint32_t c = 0; c < count && firstChannel + c < m_channelCount; ++c) {
        const uint32_t channel = firstChannel + c;
        if (allSilent || Access::isChannelSilent(in, c)) {
            restartChannel(channel);
            continue;
        }
        // An output block without a buffer for this channel has nowhere to take the result.
        float* target = outChannels != nullptr && c < outCount ? outChannels[c] : nullptr;
        if (target == nullptr) {
            restartChannel(channel);
            continue;
        }
        addActiveChannel(channel, inChannels[c], target);
        Access::invalidatePeak(*out, c);
    }
}

template <class Block>
void Resampler::carryRanges(const Block& in, Block& out) const
{
    using Access = ResamplerBlockAccess<Block>;
    constexpr int32_t kEnd = 2147483647;
    // Read the whole input list before clearing the output's, so a block converted into
    // itself keeps its ranges.
    std::pair<int32_t, int32_t> entries[kMaxRanges];
    uint32_t count = 0;
    while (count < kMaxRanges) {
        entries[count] = Access::rangeEntry(in, count);
        if (entries[count].first == kEnd)
            break;
        ++count;
    }
    const double value = Access::rangeValue(in);
    const int64_t low = Access::viewOffset(in);
    const int64_t high = low + Access::frameCount(in);
    Access::clearRanges(out);
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (entries[i].first >= low && entries[i].first <= high)
            Access::setRangeEntry(out, written++, entries[i].first, scaleRangeLength(entries[i].second, m_ratio));
    }
    Access::setRangeValue(out, value * static_cast<double>(m_ratio));
}

template <class Block>
void Resampler::processBuffer(const Block& in, Block& out, int32_t inFrames)
{
    using Access = ResamplerBlockAccess<Block>;
    const uint32_t available = Access::frameCount(in);
    // Never read past the input block's frames, whatever the caller asks for.
    const uint32_t inCount = inFrames < 0 ? available : std::min(static_cast<uint32_t>(inFrames), available);
    const uint32_t outCount = Access::frameCount(out);
    if (inCount == 0 && outCount == 0)
        return;
    if (m_kind == Kind::Copy) {
        Access::copyFrom(out, in);
        return;
    }
    beginChannels();
    gatherBlock(in, &out, 0);
    if (m_activeCount == 0) {
        skip(inCount, outCount);
        return;
    }
    convertActive(inCount, outCount);
    carryRanges(in, out);
}

template <class Block>
void Resampler::processBuffers(std::span<const Block* const> in, std::span<Block* const> out, int32_t inFrames)
{
    using Access = ResamplerBlockAccess<Block>;
    const uint32_t available = in.empty() || in[0] == nullptr ? 0 : Access::frameCount(*in[0]);
    const uint32_t inCount = inFrames < 0 ? available : std::min(static_cast<uint32_t>(inFrames), available);
    const uint32_t outCount = out.empty() || out[0] == nullptr ? 0 : Access::frameCount(*out[0]);
    if (inCount == 0 && outCount == 0)
        return;
    if (m_kind == Kind::Copy) {
        for (size_t i = 0; i < in.size() && i < out.size(); ++i)
            if (in[i] != nullptr && out[i] != nullptr)
                Access::copyFrom(*out[i], *in[i]);
        return;
    }
    beginChannels();
    uint32_t firstChannel = 0;
    for (size_t i = 0; i < in.size() && firstChannel < m_channelCount; ++i) {
        if (in[i] == nullptr)
            continue;
        gatherBlock(*in[i], i < out.size() ? out[i] : nullptr, firstChannel);
        firstChannel += Access::channelCount(*in[i]);
    }
    if (m_activeCount == 0) {
        skip(inCount, outCount);
        return;
    }
    convertActive(inCount, outCount);
    for (size_t i = 0; i < in.size() && i < out.size(); ++i)
        if (in[i] != nullptr && out[i] != nullptr)
            carryRanges(*in[i], *out[i]);
}

} // namespace OVN::DSP
