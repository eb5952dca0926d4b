#include "sound/container/structure/RetainedSubtreeItem.h"

#include "sound/container/core/ItemFrameWriter.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

RetainedSubtreeItem::RetainedSubtreeItem()
{
    setPacked(false);
}

uint32_t RetainedSubtreeItem::getKindId() const
{
    return kKind;
}

const char* RetainedSubtreeItem::getTypeName() const
{
    return "RetainedSubtreeItem";
}

bool RetainedSubtreeItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || SubtreeItem::isKindOf(kind, domain);
}

std::unique_ptr<Item> RetainedSubtreeItem::clone() const
{
    return std::unique_ptr<Item>(new RetainedSubtreeItem(*this));
}

bool RetainedSubtreeItem::unpacksOnRead() const
{
    return false;
}

Status RetainedSubtreeItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<RetainedSubtreeItem> frame(stream);
    const Status status = writeSubtreeFrame(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    stream.writeUInt8(m_retainedFlag);
    return Status::kSuccess;
}

Status RetainedSubtreeItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = readSubtreeFrame(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    m_retainedFlag = stream.readUInt8();
    if (m_retainedFlag == 0 && isPacked() && holdsPackedForm()) {
        const Status unpacked = unpackInnerTree(context);
        if (!unpacked.isSuccess())
            return unpacked;
    }
    return Status::kSuccess;
}

} // namespace OVN::SOUND
