#include "engine/container/ComponentContainerInsertCommand.h"

#include "engine/container/ComponentContainer.h"

namespace OVN::VLTR::COMP {

ComponentContainerInsertCommand::ComponentContainerInsertCommand(ComponentContainer* container, Component* unit,
                                                                 Component* neighbour, int32_t insertAfter)
    : UndoCommand("Container Insert Component"), m_container(container), m_unit(unit), m_neighbour(neighbour),
      m_insertAfter(insertAfter)
{
}

bool ComponentContainerInsertCommand::execute(bool forward, int /*reason*/)
{
    OVN::VLTR::DB::ComponentContainer& list = *m_container;
    if (forward) {
        if (m_neighbour != nullptr)
            list.insert(m_unit, m_neighbour, m_insertAfter != 0, true);
        else
            list.append(m_unit, true);
        if (m_wasOn)
            m_unit->switchOn(false);
    } else {
        m_wasOn = !m_unit->isSwitchedOff();
        list.remove(m_unit, true);
    }
    return true;
}

} // namespace OVN::VLTR::COMP
