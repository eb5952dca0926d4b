#include "sound/info/SoundHeader.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

namespace OVN::SND {

namespace {

bool usable(const GP::Stream& stream)
{
    const GP::IStorage* storage = stream.storage();
    return storage && storage->state() != GP::kStateClosed && storage->state() != GP::kStateError;
}

} // namespace

bool SoundHeader::read(GP::Stream& stream)
{
    if (!usable(stream) || !stream.canHold(12))
        return false;
    const uint32_t readVersion = stream.readUInt32();
    if (readVersion > kVersion)
        return false;
    version = readVersion;
    creator = stream.readUInt32();
    kind = stream.readUInt32();
    reserved = 0;
    if (version >= 2) {
        if (!stream.canHold(4))
            return false;
        reserved = stream.readUInt32();
    }
    return usable(stream);
}

void SoundHeader::write(GP::Stream& stream) const
{
    stream.writeUInt32(kVersion);
    stream.writeUInt32(creator);
    stream.writeUInt32(kind);
    stream.writeUInt32(reserved);
}

} // namespace OVN::SND
