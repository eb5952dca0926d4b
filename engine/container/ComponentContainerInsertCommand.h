#pragma once
// The undo step that links a unit into a container unit's children: next to a neighbour, or
// at the end. Undoing unlinks it again and remembers whether it was on, so that redoing
// switches it back on. It never frees the unit. User-interface thread.

#include "sound/undo/UndoCommand.h"

#include <cstdint>

namespace OVN::VLTR::COMP {

class Component;
class ComponentContainer;

class ComponentContainerInsertCommand : public OVN::PM::UndoCommand {
public:
    ComponentContainerInsertCommand(ComponentContainer* container, Component* unit, Component* neighbour,
                                    int32_t insertAfter);
    ~ComponentContainerInsertCommand() override = default;

    bool execute(bool forward, int reason) override;

private:
    ComponentContainer* m_container;
    Component* m_unit;
    Component* m_neighbour;
    int32_t m_insertAfter;
    bool m_wasOn = false;
};

} // namespace OVN::VLTR::COMP
