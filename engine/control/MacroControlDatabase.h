#pragma once
// What the rack units ask of a controller (macro) database: dropping the links of its
// assignments to a unit's parameters when the unit leaves the rack, and resolving them again
// when a unit enters it. User-interface thread; the database takes its own lock.

namespace OVN::VLTR::COMP {
class ComponentAudioBase;
}

namespace OVN::VLTR::DB {

class MacroControlDatabase {
public:
    virtual ~MacroControlDatabase() = default;

    virtual void unlinkParameters(OVN::VLTR::COMP::ComponentAudioBase* binding) = 0;
    virtual void relinkAssignments() = 0;
};

} // namespace OVN::VLTR::DB
