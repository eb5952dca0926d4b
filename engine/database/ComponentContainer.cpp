#include "engine/database/ComponentContainer.h"

#include "engine/comp/Component.h"

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;

void ComponentContainer::append(Component* unit, bool notify)
{
    if (notify)
        unit->beforeEnterRack();
    unit->setPrevious(m_last);
    unit->setNext(nullptr);
    if (m_last != nullptr)
        m_last->setNext(unit);
    else
        m_first = unit;
    m_last = unit;
    if (notify)
        unit->enterRack();
    childrenChanged();
}

void ComponentContainer::remove(Component* unit, bool notify)
{
    if (notify)
        unit->leaveRack();
    Component* previous = unit->previous();
    Component* next = unit->next();
    if (previous != nullptr)
        previous->setNext(next);
    else
        m_first = next;
    if (next != nullptr)
        next->setPrevious(previous);
    else
        m_last = previous;
    unit->setPrevious(nullptr);
    unit->setNext(nullptr);
    if (notify)
        unit->afterLeaveRack();
    childrenChanged();
}

bool ComponentContainer::contains(const Component* unit) const
{
    for (const Component* u = m_first; u != nullptr; u = u->next())
        if (u == unit)
            return true;
    return false;
}

} // namespace OVN::VLTR::DB
