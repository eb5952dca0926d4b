#include "sound/container/media/InternalResourceReferenceItem.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

#include <fmt/format.h>

namespace OVN::SOUND {

uint32_t InternalResourceReferenceItem::getKindId() const
{
    return kKind;
}

const char* InternalResourceReferenceItem::getTypeName() const
{
    return "InternalResourceReferenceItem";
}

bool InternalResourceReferenceItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> InternalResourceReferenceItem::clone() const
{
    return std::unique_ptr<Item>(new InternalResourceReferenceItem(*this));
}

void InternalResourceReferenceItem::getProperties(PropertyList& list) const
{
    list.appendText("resource-type", fmt::format("{}", static_cast<int32_t>(resourceType)));
    list.appendUInt32("ref-id", refId);
}

void InternalResourceReferenceItem::setProperties(const PropertyList& list)
{
    list.findUInt32("resource-type", resourceType);
    list.findUInt32("ref-id", refId);
}

Status InternalResourceReferenceItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<InternalResourceReferenceItem> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt32(resourceType);
    stream.writeUInt32(refId);
    return Status::kSuccess;
}

Status InternalResourceReferenceItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    resourceType = stream.readUInt32();
    refId = stream.readUInt32();
    return Status::kSuccess;
}

} // namespace OVN::SOUND
