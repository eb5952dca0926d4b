#pragma once
// A stored component preset as a unit applies it: its name, the form of its bytes and the
// bytes. A plain record; user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::VLTR::COMP {

struct ComponentPreset {
    // Values of format.
    static constexpr int32_t kChunkBlock = 0;
    static constexpr int32_t kXmlStreamChunk = 1;

    int32_t format = kChunkBlock;
    std::string presetName;
    std::vector<uint8_t> chunk;
};

} // namespace OVN::VLTR::COMP
