#pragma once
// A named bank of presets: its preset container is its child under key 0, and presets added
// to the bank go there. Used by one thread at a time.

#include "sound/container/core/Item.h"

#include <string>

namespace OVN::SOUND {

class Preset;

class Bank : public Item {
public:
    static constexpr uint32_t kKind = kKindBank;
    static constexpr uint32_t kFrameVersion = 1;

    // An empty name and a preset container under key 0.
    Bank();

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // "bankname" while the payload is loaded.
    void getProperties(PropertyList& list) const override;
    void setProperties(const PropertyList& list) override;
    // Presets go to the key-0 child under the smallest free key from 100.
    bool addChild(std::unique_ptr<Item>& item) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    virtual Preset* createPreset();

    const std::string& bankName() const { return m_bankName; }
    void setBankName(const std::string& name) { m_bankName = name; }

protected:
    Bank(const Bank& other) = default;

private:
    std::string m_bankName;
};

} // namespace OVN::SOUND
