#pragma once
// What the rack units ask of a controller (macro) database: dropping the links of its
// assignments to a unit's parameters when the unit leaves the rack, and resolving them again
// when a unit enters it. User-interface thread; the database takes its own lock.

namespace OVN::VLTR::COMP {
class ComponentAudioBase;
class ParameterBase;
} // namespace OVN::VLTR::COMP

namespace OVN::VLTR::DB {

class MacroControlDatabase {
public:
    virtual ~MacroControlDatabase() = default;

    virtual void unlinkParameters(OVN::VLTR::COMP::ComponentAudioBase* binding) = 0;
    virtual void relinkAssignments() = 0;
    // Drops every assignment of the parameter, with undo commands (withUndo) or directly;
    // nothing in the base.
    virtual void removeAssignmentsOfParameter(OVN::VLTR::COMP::ParameterBase* /*parameter*/, bool /*withUndo*/) {}
};

} // namespace OVN::VLTR::DB
