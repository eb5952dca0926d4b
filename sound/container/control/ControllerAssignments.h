#pragma once
// The item that holds a preset's controller-assignment table (its child under key 2).
// Used by one thread at a time.

#include "sound/container/control/ControllerAssignmentTable.h"
#include "sound/container/core/Item.h"

namespace OVN::SOUND {

class ControllerAssignments : public Item {
public:
    static constexpr uint32_t kKind = kKindControllerAssignments;
    static constexpr uint32_t kFrameVersion = 1;

    ControllerAssignments() = default;

    uint32_t getKindId() const override;
    const char* getTypeName() const override;
    bool isKindOf(uint32_t kind, uint32_t domain) const override;
    std::unique_ptr<Item> clone() const override;
    // Five pairs per assignment, keys "ctrl-<group>-<index>" joined with the field name.
    void getProperties(PropertyList& list) const override;
    Status write(GP::Stream& stream, WriteContext& context) override;
    Status read(GP::Stream& stream, ReadContext& context) override;

    ControllerAssignmentTable& table() { return m_table; }
    const ControllerAssignmentTable& table() const { return m_table; }

protected:
    ControllerAssignments(const ControllerAssignments& other) = default;

private:
    ControllerAssignmentTable m_table;
};

} // namespace OVN::SOUND
