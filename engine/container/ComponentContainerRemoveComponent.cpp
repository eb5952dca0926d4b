#include "engine/container/ComponentContainerRemoveComponent.h"

#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudioBase.h"
#include "engine/database/ComponentContainer.h"

namespace OVN::VLTR::COMP {

ComponentContainerRemoveComponent::ComponentContainerRemoveComponent(OVN::VLTR::DB::ComponentContainer* list,
                                                                     Component* unit, Component* neighbour,
                                                                     int32_t insertAfter)
    : UndoCommand("Container Remove Component"), m_list(list), m_unit(unit), m_neighbour(neighbour),
      m_insertAfter(insertAfter)
{
}

bool ComponentContainerRemoveComponent::execute(bool forward, int /*reason*/)
{
    if (forward) {
        m_wasOn = !m_unit->isSwitchedOff();
        m_list->remove(m_unit, true);
        return true;
    }
    if (m_neighbour != nullptr)
        m_list->insert(m_unit, m_neighbour, m_insertAfter != 0, true);
    else
        m_list->append(m_unit, true);
    if (m_wasOn)
        m_unit->switchOn(false);
    if (m_unit->hasAudio())
        m_unit->audio()->applyModulation();
    return true;
}

} // namespace OVN::VLTR::COMP
