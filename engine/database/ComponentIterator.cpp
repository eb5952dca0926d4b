#include "engine/database/ComponentIterator.h"

#include "engine/comp/Component.h"
#include "engine/database/ComponentContainer.h"

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;

ComponentIterator::ComponentIterator(Component* start, int32_t mode) : m_current(start), m_mode(mode)
{
}

void ComponentIterator::climbOut()
{
    while (m_current == nullptr && !m_stack.empty()) {
        Component* container = m_stack.back();
        m_stack.pop_back();
        m_current = container->next();
    }
}

void ComponentIterator::step()
{
    if (m_current == nullptr)
        return;
    if (ComponentContainer* children = ComponentContainer::childList(m_current)) {
        m_stack.push_back(m_current);
        m_current = children->first();
    } else {
        m_current = m_current->next();
    }
    climbOut();
}

Component* ComponentIterator::next()
{
    step();
    if (m_mode == kLeavesOnly) {
        while (m_current != nullptr && m_current->isContainer())
            step();
    } else if (m_mode == kWithoutGlobalFx) {
        while (m_current != nullptr && m_current->typeId() == kGlobalFxTypeId) {
            m_current = m_current->next();
            climbOut();
        }
    }
    return m_current;
}

} // namespace OVN::VLTR::DB
