#include "sound/container/catalog/VersionRecord.h"

#include "sound/container/core/StreamAccess.h"

#include "platform/Stream.h"
#include "platform/Version.h"

namespace OVN::SOUND {

bool writeVersionRecord(GP::Stream& stream, const GP::Version& version)
{
    stream.writeUInt32(1);
    stream.writeUtf16String(version.toString(4));
    return streamGood(stream);
}

bool readVersionRecord(GP::Stream& stream, GP::Version& version)
{
    if (stream.readUInt32() != 1)
        return false;
    version = GP::Version::parse(stream.readUtf16String());
    return true;
}

} // namespace OVN::SOUND
