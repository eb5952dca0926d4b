#include "sound/container/chunk/PresetChunkItem.h"

#include "sound/container/chunk/BinaryChunkItem.h"
#include "sound/container/core/ItemFrameWriter.h"
#include "sound/container/core/PropertyList.h"

namespace OVN::SOUND {

uint32_t PresetChunkItem::getKindId() const
{
    return kKind;
}

const char* PresetChunkItem::getTypeName() const
{
    return "PresetChunkItem";
}

bool PresetChunkItem::isKindOf(uint32_t kind, uint32_t domain) const
{
    return (kind == kKind && domain == kDomainId) || Item::isKindOf(kind, domain);
}

std::unique_ptr<Item> PresetChunkItem::clone() const
{
    return std::unique_ptr<Item>(new PresetChunkItem(*this));
}

void PresetChunkItem::getProperties(PropertyList& list) const
{
    if (isPayloadLoaded())
        list.appendUInt64("binary-chunk-size", m_chunk.size());
}

Status PresetChunkItem::write(GP::Stream& stream, WriteContext& context)
{
    ItemFrameWriterT<PresetChunkItem> frame(stream);
    return writeChunkItemFields(*this, m_chunk, stream, context);
}

Status PresetChunkItem::read(GP::Stream& stream, ReadContext& context)
{
    skipFrameHeader(stream);
    return readChunkItemFields(*this, m_chunk, stream, context);
}

bool PresetChunkItem::setData(BinaryChunk::Writer writer, bool deferred)
{
    return m_chunk.setData(std::move(writer), deferred);
}

bool PresetChunkItem::getData(const BinaryChunk::Reader& reader) const
{
    return isPayloadLoaded() && m_chunk.getData(reader);
}

} // namespace OVN::SOUND
