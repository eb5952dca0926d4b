#pragma once
// Lets the sample-rate converter read and write audio blocks: the converter library knows no
// block type of its own. Same threads as the blocks themselves.

#include "dsp/resampler/Resampler.h"
#include "engine/ab/AudioBlock.h"

#include <utility>

namespace OVN::DSP {

template <>
struct ResamplerBlockAccess<AB::AudioBlock> {
    using Block = AB::AudioBlock;
    static uint32_t channelCount(const Block& block) { return block.channelCount(); }
    static uint32_t frameCount(const Block& block) { return block.frameCount(); }
    static uint32_t viewOffset(const Block& block) { return block.offset(); }
    static float* const* channels(const Block& block) { return block.channels(); }
    static bool isAllSilent(const Block& block) { return block.isAllSilent(); }
    static bool isChannelSilent(const Block& block, uint32_t channel) { return block.isChannelSilent(channel); }
    static void invalidatePeak(Block& block, uint32_t channel) { block.invalidatePeak(channel); }
    static void copyFrom(Block& out, const Block& in) { out.copyFrom(in, 0, 0, in.frameCount()); }
    static double rangeValue(const Block& block) { return block.ranges().value; }
    static std::pair<int32_t, int32_t> rangeEntry(const Block& block, uint32_t index) {
        const AB::RangeList::Entry& entry = block.ranges().entries[index];
        return {entry.first, entry.second};
    }
    static void clearRanges(Block& block) { block.ranges().clear(); }
    static void setRangeValue(Block& block, double value) { block.ranges().value = value; }
    static void setRangeEntry(Block& block, uint32_t index, int32_t first, int32_t second) {
        block.ranges().entries[index] = {first, second};
    }
};

} // namespace OVN::DSP
