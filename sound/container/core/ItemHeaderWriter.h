#pragma once
// Writes the 40-byte header of an item record and patches the record length when the record
// (frames and children) is complete. Scoped to one record; the writer's thread.

#include "sound/container/core/StreamSizePatcher.h"

namespace OVN::SOUND {

class ItemId;

class ItemHeaderWriter : public StreamSizePatcher {
public:
    ItemHeaderWriter(GP::Stream& stream, const ItemId& id);
};

} // namespace OVN::SOUND
