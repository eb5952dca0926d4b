#pragma once
// The undo step of a move in the document rack's top-level list: the unit is placed directly
// before or after target, and the step then remembers the unit that followed it before, so
// that the next execution (undo, then redo, ...) moves it back there. The move rebuilds
// nothing: its callers bracket it. User-interface thread.

#include "sound/undo/UndoCommand.h"

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class Rack;

class MoveComponent : public OVN::PM::UndoCommand {
public:
    MoveComponent(Rack* rack, OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::Component* target, bool before)
        : UndoCommand("Move Component"), m_rack(rack), m_unit(unit), m_target(target), m_before(before)
    {
    }

    bool prepare() override { return true; }
    bool discard() override { return true; }
    bool execute(bool forward, int reason) override;

private:
    Rack* m_rack;
    OVN::VLTR::COMP::Component* m_unit;
    OVN::VLTR::COMP::Component* m_target;
    bool m_before;
};

} // namespace OVN::VLTR::DB
