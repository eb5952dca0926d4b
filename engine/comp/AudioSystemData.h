#pragma once
// The record of one span of a host block: what the instrument hands to the audio rack and
// the rack to its input and output stage. It lives on the audio thread's stack for the
// duration of one rack call; the channel arrays point at frame 0 of the host block.

#include <cstdint>

namespace OVN::VLTR::COMP {

struct AudioSystemData {
    virtual ~AudioSystemData() = default;

    // Null when the main input has no usable channel.
    float* const* inputs = nullptr;
    // Null when there is no side-chain input.
    float* const* sideChain = nullptr;
    float* const* outputs = nullptr;
    // Usable channels (0, 1 or 2).
    int32_t inputCount = 0;
    int32_t sideChainCount = 0;
    int32_t outputCount = 0;
    // Frames in this span, and its first frame within the host block.
    int32_t spanLength = 0;
    int32_t spanOffset = 0;
    // Frames that passed since the rack last ran (pass-through and mute blocks); non-zero only
    // in the first span after such blocks.
    int32_t framesNotProcessed = 0;
};

} // namespace OVN::VLTR::COMP
