#include "sound/container/core/StreamAccess.h"

#include "platform/IStorage.h"
#include "platform/Stream.h"

#include <limits>

namespace OVN::SOUND {

int64_t streamPosition(GP::Stream& stream)
{
    GP::IStorage* storage = stream.storage();
    return storage ? storage->tell() : -1;
}

bool seekStream(GP::Stream& stream, uint64_t position)
{
    GP::IStorage* storage = stream.storage();
    if (!storage || !storage->isOpen() || position > uint64_t(std::numeric_limits<int64_t>::max()))
        return false;
    storage->seek(static_cast<int64_t>(position), GP::kSeekStart);
    return storage->good() && storage->tell() == static_cast<int64_t>(position);
}

bool streamGood(const GP::Stream& stream)
{
    const GP::IStorage* storage = stream.storage();
    return storage && storage->good();
}

int64_t streamRemaining(GP::Stream& stream)
{
    GP::IStorage* storage = stream.storage();
    return storage ? storage->remaining() : -1;
}

} // namespace OVN::SOUND
