#pragma once
// An undo step that keeps one binary state of a rack unit: its first execution captures the
// state that is about to be overwritten, and every later execution (undo and redo alike)
// exchanges the unit's present state with the held one. User-interface thread; the unit's
// state is read back under its rack's processing lock, so a render thread running the unit
// outputs silence for that span rather than seeing a half-written unit.

#include "sound/undo/UndoCommand.h"

#include <memory>

namespace OVN::GP {
class MemoryStream;
}
namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class ComponentSnapshot : public OVN::PM::UndoCommand {
public:
    static constexpr const char* kLabel = "Component Snapshot";
    // Growth step of the held stream's storage.
    static constexpr uint64_t kStreamStep = 128;

    // The component is not owned; nothing is held until the first execution.
    explicit ComponentSnapshot(OVN::VLTR::COMP::Component* component);
    ~ComponentSnapshot() override;

    // The same exchange in both directions; always true.
    bool execute(bool forward, int reason) override;
    bool prepare() override { return true; }
    // Frees the held state.
    bool discard() override;

    bool holdsState() const { return m_state != nullptr; }
    OVN::VLTR::COMP::Component* component() const { return m_component; }

private:
    OVN::VLTR::COMP::Component* m_component;
    std::unique_ptr<OVN::GP::MemoryStream> m_state;
};

} // namespace OVN::VLTR::DB
