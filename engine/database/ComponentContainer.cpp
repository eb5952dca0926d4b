#include "engine/database/ComponentContainer.h"

#include "engine/comp/Component.h"
#include "engine/database/ComponentIterator.h"

namespace OVN::VLTR::DB {

using OVN::VLTR::COMP::Component;

void ComponentContainer::link(Component* unit, Component* neighbour, bool after)
{
    Component* previous = after ? neighbour : (neighbour != nullptr ? neighbour->previous() : m_last);
    Component* next = after ? (neighbour != nullptr ? neighbour->next() : m_first) : neighbour;
    unit->setPrevious(previous);
    unit->setNext(next);
    if (previous != nullptr)
        previous->setNext(unit);
    else
        m_first = unit;
    if (next != nullptr)
        next->setPrevious(unit);
    else
        m_last = unit;
}

void ComponentContainer::unlink(Component* unit)
{
    Component* previous = unit->previous();
    Component* next = unit->next();
    if (previous != nullptr)
        previous->setNext(next);
    if (next != nullptr)
        next->setPrevious(previous);
    if (m_first == unit)
        m_first = next;
    if (m_last == unit)
        m_last = previous;
}

void ComponentContainer::append(Component* unit, bool notify)
{
    if (notify)
        unit->beforeEnterRack();
    link(unit, m_last, true);
    if (notify)
        unit->enterRack();
    childrenChanged();
}

void ComponentContainer::remove(Component* unit, bool notify)
{
    if (notify)
        unit->leaveRack();
    unlink(unit);
    if (notify)
        unit->afterLeaveRack();
    childrenChanged();
}

void ComponentContainer::insert(Component* unit, Component* neighbour, bool after, bool notify)
{
    if (notify)
        unit->beforeEnterRack();
    link(unit, neighbour, after);
    if (notify)
        unit->enterRack();
    childrenChanged();
}

void ComponentContainer::move(Component* unit, Component* neighbour, bool after, bool notify)
{
    if (notify)
        unit->beforeMove();
    // Placing a unit next to itself leaves it where it is.
    if (neighbour != unit) {
        unlink(unit);
        link(unit, neighbour, after);
    }
    if (notify)
        unit->syncPowerWithContainer();
    childrenChanged();
}

void ComponentContainer::clear()
{
    while (m_last != nullptr)
        unlink(m_last);
    childrenChanged();
}

int32_t ComponentContainer::count() const
{
    int32_t n = 0;
    for (const Component* u = m_first; u != nullptr; u = u->next())
        ++n;
    return n;
}

bool ComponentContainer::contains(const Component* unit) const
{
    for (const Component* u = m_first; u != nullptr; u = u->next())
        if (u == unit)
            return true;
    return false;
}

Component* ComponentContainer::findComponentByUuid(const OVN::VLTR::Guid& uuid) const
{
    for (ComponentIterator it(m_first, ComponentIterator::kAll); it.isValid(); it.next())
        if (it.current()->uuid() == uuid)
            return it.current();
    return nullptr;
}

int32_t ComponentContainer::ordinalOfSameType(const Component* unit) const
{
    if (unit == nullptr)
        return -1;
    const int32_t type = unit->typeId();
    int32_t ordinal = 0;
    for (ComponentIterator it(m_first, ComponentIterator::kAll); it.isValid(); it.next()) {
        if (it.current()->typeId() == type)
            ++ordinal;
        if (it.current() == unit)
            return ordinal;
    }
    return -1;
}

ComponentContainer* ComponentContainer::childList(Component* unit)
{
    if (unit == nullptr || !unit->isContainer())
        return nullptr;
    return dynamic_cast<ComponentContainer*>(unit);
}

} // namespace OVN::VLTR::DB
