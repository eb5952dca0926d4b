#pragma once
// A minimal multichannel block for the converter's block calls: owned channel buffers, silence
// marks, per-channel peak-valid flags and a range list, reached through the converter's
// block-access template.

#include "dsp/resampler/Resampler.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vt_test {

struct FakeAudioBlock {
    static constexpr int32_t kEnd = 2147483647;

    FakeAudioBlock(uint32_t channels, uint32_t frames) : frames(frames), buffers(channels, std::vector<float>(frames)),
        pointers(channels), silent(channels, false), peakValid(channels, true)
    {
        for (uint32_t c = 0; c < channels; ++c)
            pointers[c] = buffers[c].data();
        clearRanges();
    }

    void clearRanges()
    {
        rangeValue = 0.0;
        for (auto& entry : ranges)
            entry = {kEnd, kEnd};
    }

    uint32_t frames;
    uint32_t offset = 0;
    std::vector<std::vector<float>> buffers;
    std::vector<float*> pointers;
    bool noPointers = false;
    bool allSilent = false;
    std::vector<bool> silent;
    std::vector<bool> peakValid;
    double rangeValue = 0.0;
    std::pair<int32_t, int32_t> ranges[16];
    int copies = 0;  // copyFrom calls into this block
};

} // namespace vt_test

template <>
struct OVN::DSP::ResamplerBlockAccess<vt_test::FakeAudioBlock> {
    using Block = vt_test::FakeAudioBlock;
    static uint32_t channelCount(const Block& b) { return static_cast<uint32_t>(b.buffers.size()); }
    static uint32_t frameCount(const Block& b) { return b.frames; }
    static uint32_t viewOffset(const Block& b) { return b.offset; }
    static float* const* channels(const Block& b) { return b.noPointers ? nullptr : b.pointers.data(); }
    static bool isAllSilent(const Block& b) { return b.allSilent; }
    static bool isChannelSilent(const Block& b, uint32_t c) { return b.silent[c]; }
    static void invalidatePeak(Block& b, uint32_t c) { b.peakValid[c] = false; }
    static void copyFrom(Block& out, const Block& in)
    {
        ++out.copies;
        for (size_t c = 0; c < in.buffers.size() && c < out.buffers.size(); ++c)
            out.buffers[c].assign(in.buffers[c].begin(), in.buffers[c].end());
        out.frames = in.frames;
    }
    static double rangeValue(const Block& b) { return b.rangeValue; }
    static std::pair<int32_t, int32_t> rangeEntry(const Block& b, uint32_t i) { return b.ranges[i]; }
    static void clearRanges(Block& b) { b.clearRanges(); }
    static void setRangeValue(Block& b, double v) { b.rangeValue = v; }
    static void setRangeEntry(Block& b, uint32_t i, int32_t first, int32_t second) { b.ranges[i] = {first, second}; }
};
