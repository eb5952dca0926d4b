#pragma once
// The list of presets of a bank (the bank's child under key 0): presets under keys from 100
// upward. Used by one thread at a time.

#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class Preset;

class PresetContainer : public Item {
public:
    static constexpr uint32_t kKind = kKindPresetContainer;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kFirstPresetKey = 100;

    PresetContainer() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // Presets only, under the smallest free key from 100.
    bool addChild(std::unique_ptr<Item>& item) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    virtual uint32_t getPresetCount() const;
    // A new preset (with its children) from the factory, added; nothing when refused.
    virtual Preset* createPreset();

protected:
    PresetContainer(const PresetContainer& other) = default;
};

} // namespace OVN::SOUND
