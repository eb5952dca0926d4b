#pragma once
// Where the reader left the payloads that its kind filter skipped, so that a later load can
// read them from the same stream. Keyed by item address; one thread at a time.

#include "sound/container/core/ItemHeader.h"

#include <cstdint>
#include <map>

namespace OVN::SOUND {

class Item;

struct DeferredItem {
    uint64_t position = 0;      // absolute position of the item's outermost frame
    uint64_t skippedLength = 0; // the frame length minus its 20-byte header
    ItemHeader header;
    uint32_t depth = 0;
};

using DeferredItemMap = std::map<const Item*, DeferredItem>;

} // namespace OVN::SOUND
