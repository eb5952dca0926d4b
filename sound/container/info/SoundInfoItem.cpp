#include "sound/container/info/SoundInfoItem.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/info/SoundInfoRecord.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

uint32_t SoundInfoItem::getKindId() const
{
    return kKind;
}

const char* SoundInfoItem::getTypeName() const
{
    return "SoundInfoItem";
}

bool SoundInfoItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> SoundInfoItem::clone() const
{
    return std::unique_ptr<Item>(new SoundInfoItem(*this));
}

void SoundInfoItem::getProperties(PropertyList& list) const
{
    if (isPayloadLoaded())
        m_info.writeProperties(list);
}

Status SoundInfoItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<SoundInfoItem> frame(stream);
    const Status status = Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    return m_info.write(stream);
}

Status SoundInfoItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    const Status status = Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    SoundInfoRecord record;
    const Status read = record.read(stream);
    if (read.isSuccess())
        record.applyTo(m_info);
    return read;
}

} // namespace OVN::SOUND
