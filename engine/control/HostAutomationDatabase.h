#pragma once
// What a rack parameter needs of the host-automation database: reporting a changed value
// (with the touch and release a switch-like parameter needs) and bracketing a user's edit
// gesture with touch and release. parameterChanged runs on whichever thread changed the
// value (user interface or audio); the edit gestures on the user-interface thread.
//
// A parameter finds its database through its root database when it is linked; the root
// installs the lookup (rootLookup) once, so that parameters need not know the databases.

#include <cstdint>

namespace OVN::VLTR::COMP {
class ParameterBase;
class ComponentAudioBase;
}

namespace OVN::VLTR::DB {

class Database;

class HostAutomationDatabase {
public:
    // Number of host-automation slots.
    static constexpr int32_t slotCount = 512;

    using RootLookup = HostAutomationDatabase* (*)(Database* root);

    virtual ~HostAutomationDatabase() = default;

    // Marks the current sound modified for a stored parameter and reports the parameter's
    // normalised value to the host for its slot.
    virtual void parameterChanged(OVN::VLTR::COMP::ParameterBase* parameter) = 0;
    // Touch and release of the parameter's slot; nothing for a null or binary parameter or
    // one without slot.
    virtual void beginParameterEdit(OVN::VLTR::COMP::ParameterBase* parameter) = 0;
    virtual void endParameterEdit(OVN::VLTR::COMP::ParameterBase* parameter) = 0;

    // Slots of a unit's parameters (user-interface thread): give the binding's parameters
    // slots, drop the slots of the binding's unit, assign every slot again in rack order.
    // Nothing in the base.
    virtual void addComponent(OVN::VLTR::COMP::ComponentAudioBase* /*binding*/) {}
    virtual void removeComponent(OVN::VLTR::COMP::ComponentAudioBase* /*binding*/) {}
    virtual void rebuild() {}

    // The database that serves a root database's parameters: null for a null root, a root
    // without real-time control database, or before a lookup is installed.
    static HostAutomationDatabase* forRoot(Database* root);
    // Installed once at start-up (null removes it); not while parameters are being linked.
    static void setRootLookup(RootLookup lookup);
};

} // namespace OVN::VLTR::DB
