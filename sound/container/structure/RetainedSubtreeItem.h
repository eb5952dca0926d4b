#pragma once
// The subtree item that presets and modules use to hold their chunk item; with its retained
// flag set, a packed inner tree is kept exactly as read and written back unchanged. Used by
// one thread at a time.

#include "sound/container/structure/SubtreeItem.h"

namespace OVN::SOUND {

class RetainedSubtreeItem : public SubtreeItem {
public:
    static constexpr uint32_t kKind = kKindRetainedSubtreeItem;
    static constexpr uint32_t kFrameVersion = 1;

    // Not packed, retained flag 0.
    RetainedSubtreeItem();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    // The copy keeps the retained flag and a held packed form, so it writes the same content.
    std::unique_ptr<Item> clone() const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Unpacks a packed inner tree only when the retained flag is 0; the unpacked items stay in
    // the inner root.
    Status read(GP::Stream& stream, ReadContext& context) override;
    bool unpacksOnRead() const override;

    uint8_t retainedFlag() const { return m_retainedFlag; }
    void setRetainedFlag(uint8_t flag) { m_retainedFlag = flag; }

protected:
    RetainedSubtreeItem(const RetainedSubtreeItem& other) = default;

private:
    uint8_t m_retainedFlag = 0;
};

} // namespace OVN::SOUND
