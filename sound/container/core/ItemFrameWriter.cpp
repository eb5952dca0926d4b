#include "sound/container/core/ItemFrameWriter.h"

#include "sound/container/core/ItemKinds.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

ItemFrameWriter::ItemFrameWriter(GP::Stream& stream, uint32_t kindId, uint32_t frameVersion)
    : StreamSizePatcher(stream, Form::Whole)
{
    stream.writeUInt32(kDomainId);
    stream.writeUInt32(kindId);
    stream.writeUInt32(frameVersion);
}

void skipFrameHeader(GP::Stream& stream)
{
    stream.readUInt64();
    stream.readUInt32();
    stream.readUInt32();
    stream.readUInt32();
}

} // namespace OVN::SOUND
