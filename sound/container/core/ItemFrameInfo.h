#pragma once
// One class frame's header as stored (length, domain, kind, version), and the headers of one
// stored item from the outermost frame inwards. Plain values; any thread.

#include <cstdint>
#include <deque>

namespace OVN::SOUND {

struct ItemFrameInfo {
    uint64_t frameLength = 0; // the whole frame, its 20-byte header and nested base frames included
    uint32_t domainId = 0;
    uint32_t kindId = 0;
    uint32_t frameVersion = 0;
};

using ItemFrameList = std::deque<ItemFrameInfo>;

} // namespace OVN::SOUND
