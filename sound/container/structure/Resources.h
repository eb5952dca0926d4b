#pragma once
// Sorts audio samples, pictures and other binary chunks into three fixed groups (plain items
// under keys 100, 101 and 102). Used by one thread at a time.

#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class Resources : public Item {
public:
    static constexpr uint32_t kKind = kKindResources;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kSamplesKey = 100;
    static constexpr uint32_t kPicturesKey = 101;
    static constexpr uint32_t kGenericBinariesKey = 102;

    // With its three groups.
    Resources();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "num-samples", "num-pictures", "num-generic-binaries".
    void getProperties(PropertyList& list) const override;
    // Files samples, pictures and other binary chunks into their group; false for anything
    // else or when the group is missing.
    bool addChild(std::unique_ptr<Item>& item) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

protected:
    Resources(const Resources& other) = default;
};

} // namespace OVN::SOUND
