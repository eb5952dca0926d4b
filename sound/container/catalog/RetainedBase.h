#pragma once
// The class level shared by presets, modules and the repository root: a mode word and, in mode
// 1, a retained block that is kept exactly as read and written back unchanged. Used by one
// thread at a time.

#include "sound/container/core/Item.h"

#include <cstdint>
#include <vector>

namespace OVN::SOUND {

class RetainedBase : public Item {
public:
    static constexpr uint32_t kKind = kKindRetainedBase;
    static constexpr uint32_t kFrameVersion = 1;
    static constexpr uint32_t kModeWithBlock = 1;

    // Mode 1 with the neutral block, as new modules, roots and factory-made items have it.
    RetainedBase() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    // Status 8 when the retained block cannot be stepped over (cut off, or counts that the
    // remaining bytes cannot hold).
    Status read(GP::Stream& stream, ReadContext& context) override;

    uint32_t retainedMode() const { return m_retainedMode; }
    // The retained block as read; empty for the neutral block.
    const std::vector<uint8_t>& retainedBlock() const { return m_retainedBlock; }

protected:
    RetainedBase(const RetainedBase& other) = default;
    void setRetainedMode(uint32_t mode) { m_retainedMode = mode; }

private:
    uint32_t m_retainedMode = kModeWithBlock;
    std::vector<uint8_t> m_retainedBlock;
};

} // namespace OVN::SOUND
