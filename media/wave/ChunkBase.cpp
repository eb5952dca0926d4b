#include "media/wave/ChunkBase.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

namespace OVN::MEDIA {

bool ChunkBase::readId(GP::Stream& stream, uint32_t& id)
{
    uint8_t bytes[4] = {};
    if (stream.storage() == nullptr || stream.storage()->read(bytes, 4) != 4)
        return false;
    id = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
    return true;
}

void ChunkBase::writeId(GP::Stream& stream, uint32_t id)
{
    const uint8_t bytes[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    stream.writeBytes(bytes, 4);
}

} // namespace OVN::MEDIA
