#pragma once
// The side-stream records an instance creator hands to the object interface: per named input
// stream a channel count and a receiver of one block per channel, per named output stream a
// channel count, a supplier of one block per channel and a latency query. The callables run on
// the thread that calls the object's stream operations; an empty callable throws when called.

#include "tdsp/util/String.h"

#include <boost/function.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace DSP {

struct ElementFactory {
    // A view of contiguous floats: the first sample (null when empty) and the frame count.
    struct Block {
        float* data = nullptr;
        std::uint64_t frames = 0;
    };
    using Blocks = std::vector<Block>;

    struct InputStreamInfo {
        std::uint32_t numChannels = 0;
        boost::function<void(const Blocks&)> setBlocks;
    };

    struct OutputStreamInfo {
        std::uint32_t numChannels = 0;
        boost::function<Blocks()> getBlocks;
        boost::function<std::uint32_t()> getLatency;
    };

    // Keyed by stream name, ordered by bytes and then by length.
    using InputStreams = std::map<String, InputStreamInfo>;
    using OutputStreams = std::map<String, OutputStreamInfo>;
};

} // namespace DSP
