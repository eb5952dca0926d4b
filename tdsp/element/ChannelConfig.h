#pragma once
// Channel layout identifiers given to an element at construction, and their channel counts.
// Plain values; used on any thread.

#include <cstdint>

namespace DSP {

// 0 "Mono", 1 "Stereo", ... 46 "7.0.2 FILM"; 15 to 36 are the N->N layouts (N = id - 12).
enum class ChannelConfig : std::uint32_t {
    Mono = 0,
    Stereo = 1,
};

// The channel count of a layout; 0 for an identifier not known.
unsigned GetNumChannels(ChannelConfig config);

} // namespace DSP
