#pragma once
// The 40-byte header that opens every item record, as read: record length, the three header
// words and the identity. Only the magic decides validity. A plain value; the reader's thread.

#include "sound/container/core/ItemId.h"

#include <cstdint>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class ItemHeader {
public:
    static constexpr uint64_t kSize = 40;

    // Reads length, version and magic; with the item magic also the two further words and the
    // identity, otherwise stops after the magic and marks the header invalid.
    void read(GP::Stream& stream);

    bool valid = false;
    uint64_t recordLength = 0;
    uint32_t version = 0;
    uint32_t word3 = 0;
    uint32_t word4 = 0;
    ItemId id;
};

} // namespace OVN::SOUND
