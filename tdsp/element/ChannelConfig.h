#pragma once
// Channel layout identifiers given to every element, host and stream at construction, with
// their display names and channel counts. Plain values; used on any thread.

#include "tdsp/util/String.h"

#include <cstdint>

namespace DSP {

// 0 "Mono", 1 "Stereo", ... 46 "7.0.2 FILM"; 15 to 36 are the N->N layouts (N = id - 12).
// 37 and every id above 46 name no layout.
enum class ChannelConfig : std::uint32_t {
    Mono = 0,
    Stereo = 1,
    MidSide = 2,
};

// The channel count of a layout; 0 for an identifier not known.
unsigned GetNumChannels(ChannelConfig config);
// The display name of a layout ("N->N" for the mappings); "?" for an identifier not known.
String GetChannelConfigName(ChannelConfig config);
// True exactly for the N->N layouts, ids 15 to 36.
bool IsChannelMappingConfig(ChannelConfig config);

} // namespace DSP
