#include "sound/container/chunk/BinaryChunkItem.h"

#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

Status writeChunkItemFields(Item& item, const BinaryChunk& chunk, GP::Stream& stream, WriteContext& context)
{
    const Status status = item.Item::write(stream, context);
    if (!status.isSuccess())
        return status;
    stream.writeUInt32(1);
    if (!chunk.write(stream, &context))
        return Status::kNotSupported;
    stream.writeUInt32(0); // reserved
    return Status::kSuccess;
}

Status readChunkItemFields(Item& item, BinaryChunk& chunk, GP::Stream& stream, ReadContext& context)
{
    const Status status = item.Item::read(stream, context);
    if (!status.isSuccess())
        return status;
    if (stream.readUInt32() != 1)
        return Status::kBadVersion;
    if (!chunk.read(stream, &context))
        return Status::kNotSupported;
    stream.readUInt32(); // reserved, not interpreted
    return Status::kSuccess;
}

uint32_t BinaryChunkItem::getKindId() const
{
    return kKind;
}

const char* BinaryChunkItem::getTypeName() const
{
    return "BinaryChunkItem";
}

bool BinaryChunkItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> BinaryChunkItem::clone() const
{
    return std::unique_ptr<Item>(new BinaryChunkItem(*this));
}

void BinaryChunkItem::getProperties(PropertyList& list) const
{
    if (isPayloadLoaded())
        list.appendUInt64("binary-chunk-size", m_chunk.size());
}

Status BinaryChunkItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<BinaryChunkItem> frame(stream);
    return writeChunkItemFields(*this, m_chunk, stream, context);
}

Status BinaryChunkItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    return readChunkItemFields(*this, m_chunk, stream, context);
}

bool BinaryChunkItem::setData(BinaryChunk::Writer writer, bool deferred)
{
    return m_chunk.setData(std::move(writer), deferred);
}

bool BinaryChunkItem::getData(const BinaryChunk::Reader& reader) const
{
    return m_chunk.getData(reader);
}

} // namespace OVN::SOUND
