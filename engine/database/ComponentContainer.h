#pragma once
// The list of units that the document rack and every container unit carry: an intrusive
// doubly linked list whose links live in the units. It neither owns nor frees its units
// (they are destroyed through the components database). Every operation tells the unit
// what happens to it and then tells the list that its children changed. It also names the
// control databases that serve the units of the list. User-interface thread.

#include "engine/persistence/Guid.h"

#include <cstdint>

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

    // A new unit of the type for this list, not yet linked; null for an unknown type id or
    // where the list cannot create units (the rack and the container units can).
    virtual OVN::VLTR::COMP::Component* createComponent(uint32_t /*typeId*/) { return nullptr; }

    // Links the unit after the last one; with notify the unit hears beforeEnterRack before
    // and enterRack after.
    virtual void append(OVN::VLTR::COMP::Component* unit, bool notify);
    // Unlinks the unit, which must be in this list; with notify the unit hears leaveRack
    // before and afterLeaveRack after. The unit keeps its own links: whoever links it again
    // names the neighbour.
    virtual void remove(OVN::VLTR::COMP::Component* unit, bool notify);
    // Links the unit directly after (after) or before a neighbour of this list; with notify
    // as append.
    virtual void insert(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::Component* neighbour, bool after,
                        bool notify);
    // Unlinks the unit and links it again directly after or before the neighbour; with notify
    // the unit hears beforeMove before and syncPowerWithContainer after.
    virtual void move(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::Component* neighbour, bool after,
                      bool notify);
    // An operation of the list interface that no list uses.
    virtual void reserved() {}
    // Unlinks every unit, last to first, without notifications; nothing is freed.
    virtual void clear();
    // Called at the end of every list operation; nothing in the base.
    virtual void childrenChanged() {}

    // The control databases that serve the units of this list; null where there are none.
    virtual MacroControlDatabase* controllerDatabase() { return nullptr; }
    virtual ModulationDatabase* modulationDatabase() { return nullptr; }
    // Whether the list belongs to a container unit (false for the rack's own list).
    virtual bool isUnitContainer() const { return false; }

    OVN::VLTR::COMP::Component* first() const { return m_first; }
    OVN::VLTR::COMP::Component* last() const { return m_last; }
    // Units of this list itself (nested containers do not count).
    int32_t count() const;
    // Whether the unit is in this list itself (nested containers are not searched).
    bool contains(const OVN::VLTR::COMP::Component* unit) const;

    // Depth-first searches over this list and its nested containers.
    // The first unit whose identifier equals the given one in all 16 bytes; null when none.
    OVN::VLTR::COMP::Component* findComponentByUuid(const OVN::VLTR::Guid& uuid) const;
    // 1 for the first unit of its type in depth-first order, 2 for the second...; -1 for a
    // null unit or one the walk never meets.
    int32_t ordinalOfSameType(const OVN::VLTR::COMP::Component* unit) const;

    // The list of a container unit; null for any other unit.
    static ComponentContainer* childList(OVN::VLTR::COMP::Component* unit);

private:
    void link(OVN::VLTR::COMP::Component* unit, OVN::VLTR::COMP::Component* neighbour, bool after);
    void unlink(OVN::VLTR::COMP::Component* unit);

    OVN::VLTR::COMP::Component* m_first = nullptr;
    OVN::VLTR::COMP::Component* m_last = nullptr;
};

} // namespace OVN::VLTR::DB
