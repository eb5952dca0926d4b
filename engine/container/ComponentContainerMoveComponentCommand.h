#pragma once
// The undo step of a drag of units within one unit list or from one list to another (the
// rack's own list or a container's). Moving across lists takes the units' modulation
// connections out of the source database when the command is made, and rehomes each unit:
// its modulation sources and host-automation slots follow it into the destination. Undoing
// puts every unit back before its former next sibling, last unit first. It never frees a unit.
// User-interface thread.

#include "sound/undo/UndoCommand.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace OVN::VLTR::DB {
class ComponentContainer;
class ModulationDatabase;
} // namespace OVN::VLTR::DB

namespace OVN::VLTR::COMP {

class Component;

class ComponentContainerMoveComponentCommand : public OVN::PM::UndoCommand {
public:
    ComponentContainerMoveComponentCommand(const std::vector<Component*>& units,
                                           OVN::VLTR::DB::ComponentContainer* source,
                                           OVN::VLTR::DB::ComponentContainer* destination, Component* anchor,
                                           int32_t placeAfter);
    ~ComponentContainerMoveComponentCommand() override = default;

    bool execute(bool forward, int reason) override;

    // The database that serves the list's units (through the rack-level database when the
    // unit reaches one).
    static OVN::VLTR::DB::ModulationDatabase* databaseFor(Component* unit, OVN::VLTR::DB::ComponentContainer* list);

private:
    void rehome(Component* unit, OVN::VLTR::DB::ComponentContainer* list);

    // Each unit with its next sibling when the command was made.
    std::vector<std::pair<Component*, Component*>> m_entries;
    OVN::VLTR::DB::ComponentContainer* m_source;
    OVN::VLTR::DB::ComponentContainer* m_destination;
    Component* m_anchor;
    int32_t m_placeAfter;
    OVN::VLTR::DB::ModulationDatabase* m_sourceModulation = nullptr;
    OVN::VLTR::DB::ModulationDatabase* m_destinationModulation = nullptr;
};

} // namespace OVN::VLTR::COMP
