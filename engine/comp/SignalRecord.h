#pragma once
// The buffers one unit processes: a list of channel buffers (each one internal block of
// float samples) and two further words that routing units use. Built on the user-interface
// thread with the process lists; read by the unit's process function on the audio thread.

#include <cstdint>
#include <vector>

namespace OVN::VLTR::COMP {

struct SignalRecord {
    // Samples per channel buffer: the rack's internal block.
    static constexpr int32_t kBlockFrames = 128;

    std::vector<float*> buffers;
    uint64_t first = 0;
    uint64_t second = 0;
};

} // namespace OVN::VLTR::COMP
