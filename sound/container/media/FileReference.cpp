#include "sound/container/media/FileReference.h"

#include "platform/IStorage.h"
#include "platform/ProductId.h"
#include "platform/Stream.h"

#include <fmt/format.h>

namespace OVN::SOUND {

namespace {

bool storageReady(const GP::Stream& stream, int32_t direction)
{
    const GP::IStorage* storage = stream.storage();
    return storage && storage->isOpen() && storage->good() && (storage->mode() & direction) != 0;
}

} // namespace

bool FileReference::write(GP::Stream& stream) const
{
    stream.writeUInt32(1);
    stream.writeUInt32(number);
    stream.writeUtf16String(firstText);
    stream.writeUtf16String(secondText);
    if (!storageReady(stream, GP::kModeWrite))
        return false;
    stream.writeUtf16String(GP::productIdToText(productNumber));
    return true;
}

bool FileReference::read(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return false;
    number = stream.readUInt32();
    firstText = stream.readUtf16String();
    secondText = stream.readUtf16String();
    if (!storageReady(stream, GP::kModeRead))
        return false;
    productNumber = GP::productIdFromText(stream.readUtf16String());
    return true;
}

std::string FileReference::toText() const
{
    return fmt::format("{},{},{},{}", number, GP::productIdToText(productNumber), firstText, secondText);
}

} // namespace OVN::SOUND
