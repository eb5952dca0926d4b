#include "sound/container/repository/ItemLocation.h"

#include "sound/container/core/StreamAccess.h"

#include "platform/FileReference.h"
#include "platform/Stream.h"
#include "platform/TextConversion.h"

namespace OVN::SOUND {

ItemLocation::ItemLocation() : id(ItemId::createRandom()) {}

bool ItemLocation::read(GP::Stream& stream)
{
    const uint32_t version = stream.readUInt32();
    if (version > 2 || !streamGood(stream))
        return false;
    if (version == 1)
        text = GP::readFileReference(stream).path;
    else
        text = GP::utf8ToWide(stream.readString());
    id.read(stream);
    return streamGood(stream);
}

} // namespace OVN::SOUND
