#include "media/pipeline/AudioBlockFeed.h"

#include "engine/ab/AudioBlock.h"
#include "media/stream/AudioDecoderStream.h"

#include <algorithm>
#include <cstdlib>

namespace OVN::AB {

void makeSubBlockView(AudioBlock& view, float** pointers, const AudioBlock& source, uint32_t first, uint32_t frames)
{
    const uint32_t channels = source.channelCount();
    first = std::min(first, source.capacity());
    frames = std::min(frames, source.capacity() - first);
    for (uint32_t c = 0; c < channels; ++c) {
        float* base = source.channel(c);
        pointers[c] = base != nullptr ? base + first : nullptr;
    }
    view.allocate(channels, 0);
    view.bindHost(pointers, frames, false);
}

uint32_t feedAudioBlockInParts(MEDIA::AudioDecoderStream& decoder, AudioBlock& block)
{
    float* pointers[kMaxBlockChannels];
    const uint32_t frames = block.frameCount();
    uint32_t filled = 0;
    while (filled < frames) {
        AudioBlock view;
        makeSubBlockView(view, pointers, block, filled, frames - filled);
        const uint32_t got = decoder.read(view);
        if (got == 0)
            break;
        filled += std::min(got, frames - filled);
    }
    for (uint32_t c = 0; c < block.channelCount(); ++c)
        block.invalidatePeak(c);
    return filled;
}

void addPositionMarker(RangeList& ranges, int32_t frame, int32_t sourcePosition)
{
    for (RangeList::Entry& entry : ranges.entries) {
        if (entry.first == RangeList::kEnd) {
            entry = {frame, sourcePosition};
            return;
        }
    }
    RangeList::Entry* nearest = &ranges.entries[0];
    for (RangeList::Entry& entry : ranges.entries) {
        if (std::llabs(int64_t(entry.first) - frame) < std::llabs(int64_t(nearest->first) - frame))
            nearest = &entry;
    }
    *nearest = {frame, sourcePosition};
}

} // namespace OVN::AB
