#pragma once
// Common base of the undo steps that take a unit into its list and out of it again. Forward
// insertion links the unit (appended, or next to position); a removal records where the unit
// stood (the unit that followed it) and whether it was on, so that the opposite step puts it
// back there in the same state. A step that leaves the list closed rebuilds the audio graph.
// User-interface thread.

#include "sound/undo/UndoCommand.h"

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class Rack;

class ManipulateRack : public OVN::PM::UndoCommand {
public:
    ManipulateRack(std::string label, Rack* rack, OVN::VLTR::COMP::Component* unit,
                   OVN::VLTR::COMP::Component* position, bool before, bool switchOnAfterInsert)
        : UndoCommand(std::move(label)), m_position(position), m_unit(unit), m_rack(rack), m_before(before),
          m_switchOnAfterInsert(switchOnAfterInsert)
    {
    }

    bool prepare() override { return true; }
    bool discard() override { return true; }

    OVN::VLTR::COMP::Component* unit() const { return m_unit; }
    OVN::VLTR::COMP::Component* position() const { return m_position; }
    bool before() const { return m_before; }
    bool switchOnAfterInsert() const { return m_switchOnAfterInsert; }

protected:
    // insert true links the unit, false unlinks it (remembering its place); always true.
    bool manipulate(bool insert);

    OVN::VLTR::COMP::Component* m_position;
    OVN::VLTR::COMP::Component* m_unit;
    Rack* m_rack;
    bool m_before;
    bool m_switchOnAfterInsert;
};

} // namespace OVN::VLTR::DB
