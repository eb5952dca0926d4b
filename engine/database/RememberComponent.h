#pragma once
// The undo step that keeps a newly created unit alive for as long as the history may bring
// its insertion back: doing and undoing it change nothing; when the history drops it while
// the insertion stands undone, the unit's control assignments go and the unit is handed to
// deferred deletion. Executed on the user-interface thread, discarded on the undo buffer's
// worker.

#include "sound/undo/UndoCommand.h"

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class RememberComponent : public OVN::PM::UndoCommand {
public:
    explicit RememberComponent(OVN::VLTR::COMP::Component* unit) : UndoCommand("Remember Component"), m_unit(unit) {}

    bool prepare() override { return true; }
    bool execute(bool /*forward*/, int /*reason*/) override { return true; }
    bool discard() override;

    OVN::VLTR::COMP::Component* unit() const { return m_unit; }

private:
    OVN::VLTR::COMP::Component* m_unit;
};

} // namespace OVN::VLTR::DB
