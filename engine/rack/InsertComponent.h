#pragma once
// The undo step of an insertion into the document rack: forward links the unit (at the end of
// its list, or directly before or after position), backward takes it out again and remembers
// where, so that a redo puts it back there. User-interface thread.

#include "engine/rack/ManipulateRack.h"

namespace OVN::VLTR::DB {

class InsertComponent : public ManipulateRack {
public:
    InsertComponent(Rack* rack, OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::Component* position, bool before)
        : ManipulateRack("Insert Component", rack, unit, position, before, false)
    {
    }

    bool execute(bool forward, int /*reason*/) override { return manipulate(forward); }
};

} // namespace OVN::VLTR::DB
