#pragma once
// The undo step of a removal from the document rack: forward takes the unit out (remembering
// the unit that followed it and whether it was on), backward puts the same unit object back
// there and restores the state captured once before the first removal (containers keep their
// own state). User-interface thread.

#include "engine/comp/ComponentPreset.h"
#include "engine/rack/ManipulateRack.h"

namespace OVN::VLTR::DB {

class RemoveComponent : public ManipulateRack {
public:
    RemoveComponent(Rack* rack, OVN::VLTR::COMP::Component* unit)
        : ManipulateRack("RemoveComponent", rack, unit, nullptr, true, false)
    {
        m_state.format = OVN::VLTR::COMP::ComponentPreset::kXmlStreamChunk;
    }

    // Captures the unit's preset name, bank and state as a "component-preset" document.
    bool prepare() override;
    bool execute(bool forward, int reason) override;

    const OVN::VLTR::COMP::ComponentPreset& capturedState() const { return m_state; }
    const std::string& capturedBank() const { return m_bank; }

private:
    OVN::VLTR::COMP::ComponentPreset m_state;
    std::string m_bank;
};

} // namespace OVN::VLTR::DB
