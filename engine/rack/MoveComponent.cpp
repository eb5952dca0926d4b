#include "engine/rack/MoveComponent.h"

#include "engine/comp/Component.h"
#include "engine/database/Rack.h"
#include "sound/undo/UndoBuffer.h"

namespace OVN::VLTR::DB {

bool MoveComponent::execute(bool /*forward*/, int /*reason*/)
{
    OVN::PM::UndoBuffer* buffer = m_rack->undoBuffer();
    if (buffer != nullptr)
        buffer->lock();
    m_rack->documentLock().lock();
    OVN::VLTR::COMP::Component* oldNext = m_unit->next();
    // The fixed units that end the list give every movable unit a unit behind it; without a
    // target there is no place to go.
    if (m_target != nullptr && m_target != m_unit) {
        // beforeMove, relink, syncPowerWithContainer, children changed.
        m_rack->move(m_unit, m_target, !m_before, true);
        m_target = oldNext;
        m_before = true;
        // A unit that was last goes back to the end: behind the unit that is last now.
        if (m_target == nullptr) {
            m_target = m_rack->last() != m_unit ? m_rack->last() : nullptr;
            m_before = false;
        }
    }
    m_rack->documentLock().unlock();
    if (buffer != nullptr)
        buffer->unlock();
    return true;
}

} // namespace OVN::VLTR::DB
