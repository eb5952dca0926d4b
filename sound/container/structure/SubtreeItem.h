#pragma once
// An item that carries a second, inner item tree inside its own frame, inline or packed with
// FastLZ. The inner root's children are the item's hidden items. Used by one thread at a time.

#include "sound/container/core/Item.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OVN::SOUND {

class SubtreeItem : public Item {
public:
    static constexpr uint32_t kKind = kKindSubtreeItem;
    static constexpr uint32_t kFrameVersion = 1;
    // A packed inner tree larger than this is refused as damaged before anything is made.
    static constexpr uint32_t kMaxUnpackedSize = 256u << 20;

    // Packed, with an empty inner root made through the factory (as the factory makes kind 115).
    SubtreeItem();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    // The copy takes the flag, a clone of the inner tree and a held packed form with its sizes.
    std::unique_ptr<Item> clone() const override;
    // The inner root's properties, then "num-hidden-items".
    void getProperties(PropertyList& list) const override;
    void setProperties(const PropertyList& list) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    // Moves the item's own children into the inner root, keeping keys.
    virtual bool collectChildren();
    // Moves the inner root's children to the item, keeping keys.
    virtual bool releaseChildren();
    virtual bool setPacked(bool packed);
    virtual bool isPacked() const;
    // Whether a packed inner tree is unpacked while the item is read.
    virtual bool unpacksOnRead() const;
    // FastLZ with the automatic level; returns the packed size (0 when it does not fit).
    virtual uint32_t pack(const uint8_t* input, uint32_t size, uint8_t* output, uint32_t capacity);
    // FastLZ; returns the unpacked size, 0 on damaged input.
    virtual uint32_t unpack(const uint8_t* packed, uint32_t size, uint8_t* output, uint32_t capacity);

    // Turns a held packed form into the inner tree: status 8 without one, 13 when it does not
    // unpack to its stored size.
    Status unpackInnerTree(ReadContext& context);

    Item& innerRoot() const { return *m_innerRoot; }
    bool holdsPackedForm() const { return m_holdsPackedForm; }
    uint32_t packedSize() const { return m_packedSize; }
    uint32_t unpackedSize() const { return m_unpackedSize; }

protected:
    SubtreeItem(const SubtreeItem& other);
    // Writes and reads the kind-115 frame (the base level of the subtree classes).
    Status writeSubtreeFrame(GP::Stream& stream, WriteContext& context);
    Status readSubtreeFrame(GP::Stream& stream, ReadContext& context);

private:
    bool moveChildren(Item& from, Item& to);

    std::unique_ptr<Item> m_innerRoot;
    bool m_packed = true;
    bool m_holdsPackedForm = false;
    std::vector<uint8_t> m_packedBytes;
    uint32_t m_packedSize = 0;
    uint32_t m_unpackedSize = 0;
};

} // namespace OVN::SOUND
