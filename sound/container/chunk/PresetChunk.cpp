#include "sound/container/chunk/PresetChunk.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

bool PresetChunk::write(GP::Stream& stream, WriteContext* context) const
{
    stream.writeUInt32(1);
    if (!BinaryChunk::write(stream, context))
        return false;
    stream.writeUInt32(chunkNumber);
    return true;
}

bool PresetChunk::read(GP::Stream& stream, ReadContext* context)
{
    if (stream.readUInt32() != 1)
        return false;
    if (!BinaryChunk::read(stream, context))
        return false;
    chunkNumber = stream.readUInt32();
    return true;
}

} // namespace OVN::SOUND
