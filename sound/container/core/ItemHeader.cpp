#include "sound/container/core/ItemHeader.h"

#include "sound/container/core/ItemKinds.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

void ItemHeader::read(GP::Stream& stream)
{
    recordLength = stream.readUInt64();
    version = stream.readUInt32();
    const uint32_t magic = stream.readUInt32();
    valid = magic == kItemMagic;
    if (!valid)
        return;
    word3 = stream.readUInt32();
    word4 = stream.readUInt32();
    id.read(stream);
}

} // namespace OVN::SOUND
