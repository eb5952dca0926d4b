#pragma once
// The undo step that unlinks a unit from a container's child list. Undoing links it again
// before the sibling that followed it (or at the end), switches it back on when it was on and
// lets its audio side apply its modulation again. It never frees the unit. User-interface
// thread.

#include "sound/undo/UndoCommand.h"

#include <cstdint>

namespace OVN::VLTR::DB {
class ComponentContainer;
}

namespace OVN::VLTR::COMP {

class Component;

class ComponentContainerRemoveComponent : public OVN::PM::UndoCommand {
public:
    ComponentContainerRemoveComponent(OVN::VLTR::DB::ComponentContainer* list, Component* unit, Component* neighbour,
                                      int32_t insertAfter);
    ~ComponentContainerRemoveComponent() override = default;

    bool execute(bool forward, int reason) override;

private:
    OVN::VLTR::DB::ComponentContainer* m_list;
    Component* m_unit;
    Component* m_neighbour;
    // Always 0: the unit comes back before its former next sibling.
    int32_t m_insertAfter;
    bool m_wasOn = false;
};

} // namespace OVN::VLTR::COMP
