#pragma once
// The item that carries a list of automation parameter entries, read, copied and written back
// unchanged. Used by one thread at a time.

#include "sound/container/control/AutomationParameter.h"
#include "sound/container/core/Item.h"

#include <deque>

namespace OVN::SOUND {

class AutomationParameters : public Item {
public:
    static constexpr uint32_t kKind = kKindAutomationParameters;
    static constexpr uint32_t kFrameVersion = 1;

    AutomationParameters() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    // A base content word other than 1 gives status 8 here, as stored files expect.
    Status read(GP::Stream& stream, ReadContext& context) override;

    std::deque<AutomationParameter>& entries() { return m_entries; }
    const std::deque<AutomationParameter>& entries() const { return m_entries; }

protected:
    AutomationParameters(const AutomationParameters& other) = default;

private:
    std::deque<AutomationParameter> m_entries;
};

} // namespace OVN::SOUND
