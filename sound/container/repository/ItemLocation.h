#pragma once
// Names a stored item (a text and an item identity), as the instrument reads it from a preset
// stream to load that preset. A plain value; one thread at a time.

#include "sound/container/core/ItemId.h"

#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class ItemLocation {
public:
    // An empty text and a new random identity.
    ItemLocation();

    // u32 version: 1 = the text in the stored file-reference form, 0 or 2 = a UTF-8 byte
    // string; then the identity. A version above 2 fails before anything else is read.
    bool read(GP::Stream& stream);

    std::u16string text;
    ItemId id;
};

} // namespace OVN::SOUND
