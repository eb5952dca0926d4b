#include "components/cabinets/AudioDecoder.h"

#include "engine/ab/AudioBlock.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace OVN::VLTR::COMP {

bool AudioDecoder::readInto(AB::AudioBlock& block)
{
    const int32_t channels = channelCount();
    const int64_t frames = frameCount();
    if (channels <= 0 || frames <= 0 || frames > std::numeric_limits<uint32_t>::max())
        return false;
    if (!block.allocate(static_cast<uint32_t>(channels), static_cast<uint32_t>(frames)))
        return false;
    for (int32_t c = 0; c < channels; ++c) {
        if (block.channel(static_cast<uint32_t>(c)) == nullptr)
            return false;
    }
    // Interleaved frames are read in chunks so the scratch stays small for long files.
    constexpr int64_t kChunkFrames = 4096;
    std::vector<float> scratch(static_cast<size_t>(kChunkFrames) * static_cast<size_t>(channels));
    int64_t done = 0;
    while (done < frames) {
        const int64_t want = std::min(kChunkFrames, frames - done);
        const int64_t got = readFrames(scratch.data(), want);
        if (got <= 0)
            return false;
        for (int32_t c = 0; c < channels; ++c) {
            float* out = block.channel(static_cast<uint32_t>(c)) + done;
            for (int64_t i = 0; i < got; ++i)
                out[i] = scratch[static_cast<size_t>(i * channels + c)];
        }
        done += got;
    }
    return true;
}

} // namespace OVN::VLTR::COMP
