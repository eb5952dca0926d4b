#include "sound/container/media/ExternalFileReference.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

uint32_t ExternalFileReference::getKindId() const
{
    return kKind;
}

const char* ExternalFileReference::getTypeName() const
{
    return "ExternalFileReference";
}

bool ExternalFileReference::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> ExternalFileReference::clone() const
{
    return std::unique_ptr<Item>(new ExternalFileReference(*this));
}

void ExternalFileReference::getProperties(PropertyList& list) const
{
    list.appendText("value", reference.toText());
}

Status ExternalFileReference::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<ExternalFileReference> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    return reference.write(stream) ? Status::kSuccess : Status::kNotSupported;
}

Status ExternalFileReference::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    return reference.read(stream) ? Status::kSuccess : Status::kNotSupported;
}

} // namespace OVN::SOUND
