#pragma once
// The list of units that the document rack and every container unit carry: an intrusive
// doubly linked list whose links live in the units. It neither owns nor frees its units.
// It also names the control databases that serve the units of the list. User-interface
// thread.

namespace OVN::VLTR::COMP {
class Component;
}

namespace OVN::VLTR::DB {

class MacroControlDatabase;
class ModulationDatabase;

class ComponentContainer {
public:
    ComponentContainer() = default;
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;
    virtual ~ComponentContainer() = default;

    // Links the unit after the last one; with notify the unit hears beforeEnterRack before
    // and enterRack after.
    virtual void append(OVN::VLTR::COMP::Component* unit, bool notify);
    // Unlinks the unit, which must be in this list; with notify the unit hears leaveRack
    // before and afterLeaveRack after.
    virtual void remove(OVN::VLTR::COMP::Component* unit, bool notify);
    // Called at the end of every list operation; nothing in the base.
    virtual void childrenChanged() {}

    // The control databases that serve the units of this list; null where there are none.
    virtual MacroControlDatabase* controllerDatabase() { return nullptr; }
    virtual ModulationDatabase* modulationDatabase() { return nullptr; }
    // Whether the list belongs to a container unit (false for the rack's own list).
    virtual bool isUnitContainer() const { return false; }

    OVN::VLTR::COMP::Component* first() const { return m_first; }
    OVN::VLTR::COMP::Component* last() const { return m_last; }
    bool contains(const OVN::VLTR::COMP::Component* unit) const;

private:
    OVN::VLTR::COMP::Component* m_first = nullptr;
    OVN::VLTR::COMP::Component* m_last = nullptr;
};

} // namespace OVN::VLTR::DB
