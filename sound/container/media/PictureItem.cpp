#include "sound/container/media/PictureItem.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/FileReference.h"
#include "platform/Stream.h"
#include "platform/TextConversion.h"

#include <fmt/format.h>

namespace OVN::SOUND {

uint32_t PictureItem::getKindId() const
{
    return kKind;
}

const char* PictureItem::getTypeName() const
{
    return "PictureItem";
}

bool PictureItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || BinaryChunkItem::isKindOf(kind, domain);
}

std::unique_ptr<Item> PictureItem::clone() const
{
    return std::unique_ptr<Item>(new PictureItem(*this));
}

void PictureItem::getProperties(PropertyList& list) const
{
    list.appendText("picture-type", fmt::format("{}", static_cast<int32_t>(pictureType)));
    list.appendText("filename", GP::wideToUtf8(fileName));
    if (isPayloadLoaded())
        list.appendUInt64("binary-chunk-size", chunk().size());
}

Status PictureItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<PictureItem> frame(stream);
    const Status status = BinaryChunkItem::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(kPictureVersion);
    stream.writeUInt32(pictureType);
    stream.writeString(GP::wideToUtf8(fileName));
    return Status::kSuccess;
}

Status PictureItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = BinaryChunkItem::read(stream, context);
    if (!status.isSuccess())
        return status;
    const uint32_t version = stream.readUInt32();
    if (version > kPictureVersion)
        return Status::kBadVersion;
    pictureType = stream.readUInt32();
    if (version == 1)
        fileName = GP::readFileReference(stream).path; // the older stored path form
    else
        fileName = GP::utf8ToWide(stream.readString());
    return Status::kSuccess;
}

} // namespace OVN::SOUND
