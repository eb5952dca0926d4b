#pragma once
// The general item that carries a binary chunk (rack and component states, the base of the
// picture item): item version, the chunk, a reserved word. Used by one thread at a time.

#include "sound/container/chunk/BinaryChunk.h"
#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class BinaryChunkItem : public Item {
public:
    static constexpr uint32_t kKind = kKindBinaryChunkItem;
    static constexpr uint32_t kFrameVersion = 1;

    BinaryChunkItem() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "binary-chunk-size" while the payload is loaded.
    void getProperties(PropertyList& list) const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    bool setData(BinaryChunk::Writer writer, bool deferred);
    bool getData(const BinaryChunk::Reader& reader) const;
    BinaryChunk& chunk() { return m_chunk; }
    const BinaryChunk& chunk() const { return m_chunk; }

protected:
    BinaryChunkItem(const BinaryChunkItem& other) = default;

private:
    BinaryChunk m_chunk;
};

// The frame of a chunk item after its class header: base frame, item version, the chunk and
// the reserved word. Shared by the binary chunk and preset chunk items.
Status writeChunkItemFields(Item& item, const BinaryChunk& chunk, GP::Stream& stream, WriteContext& context);
Status readChunkItemFields(Item& item, BinaryChunk& chunk, GP::Stream& stream, ReadContext& context);

} // namespace OVN::SOUND
