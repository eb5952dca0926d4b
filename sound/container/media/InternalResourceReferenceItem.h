#pragma once
// An item that refers to a resource inside the container by resource type and number. Used
// by one thread at a time.

#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class InternalResourceReferenceItem : public Item {
public:
    static constexpr uint32_t kKind = kKindInternalResourceReferenceItem;
    static constexpr uint32_t kFrameVersion = 1;

    InternalResourceReferenceItem() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "resource-type" (signed) and "ref-id".
    void getProperties(PropertyList& list) const override;
    void setProperties(const PropertyList& list) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    uint32_t resourceType = 0;
    uint32_t refId = 0xFFFFFFFF;

protected:
    InternalResourceReferenceItem(const InternalResourceReferenceItem& other) = default;
};

} // namespace OVN::SOUND
