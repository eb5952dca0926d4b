#pragma once
// The item that carries a preset's data as a preset chunk (the chunk item of a preset).
// Used by one thread at a time.

#include "sound/container/chunk/PresetChunk.h"
#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class PresetChunkItem : public Item {
public:
    static constexpr uint32_t kKind = kKindPresetChunkItem;
    static constexpr uint32_t kFrameVersion = 1;

    PresetChunkItem() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    void getProperties(PropertyList& list) const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    bool setData(BinaryChunk::Writer writer, bool deferred);
    // False while the payload is not loaded.
    bool getData(const BinaryChunk::Reader& reader) const;
    PresetChunk& chunk() { return m_chunk; }
    const PresetChunk& chunk() const { return m_chunk; }

protected:
    PresetChunkItem(const PresetChunkItem& other) = default;

private:
    PresetChunk m_chunk;
};

} // namespace OVN::SOUND
