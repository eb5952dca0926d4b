#pragma once
// A named bank of component presets (modules) under automatic keys. Used by one thread at a
// time.

#include "sound/container/core/Item.h"

#include <string>

namespace OVN::SOUND {

class ModuleBank : public Item {
public:
    static constexpr uint32_t kKind = kKindModuleBank;
    static constexpr uint32_t kFrameVersion = 1;

    ModuleBank() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    // The copy keeps the bank's name.
    std::unique_ptr<Item> clone() const override;
    // Modules only, under an automatic key.
    bool addChild(std::unique_ptr<Item>& item) override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

protected:
    ModuleBank(const ModuleBank& other) = default;

private:
    std::string m_name;
};

} // namespace OVN::SOUND
