#include "engine/rack/ManipulateRack.h"

#include "engine/comp/Component.h"
#include "engine/database/Rack.h"
#include "sound/undo/UndoBuffer.h"

#include <mutex>

namespace OVN::VLTR::DB {

namespace {

// The undo buffer's mutex, then the document lock exclusively (both re-entrant on this thread).
class ListEditLocks {
public:
    explicit ListEditLocks(Rack& rack) : m_buffer(rack.undoBuffer()), m_document(rack.documentLock())
    {
        if (m_buffer != nullptr)
            m_buffer->lock();
        m_document.lock();
    }
    ~ListEditLocks()
    {
        m_document.unlock();
        if (m_buffer != nullptr)
            m_buffer->unlock();
    }
    ListEditLocks(const ListEditLocks&) = delete;
    ListEditLocks& operator=(const ListEditLocks&) = delete;

private:
    OVN::PM::UndoBuffer* m_buffer;
    DocumentLock& m_document;
};

} // namespace

bool ManipulateRack::manipulate(bool insert)
{
    ListEditLocks locks(*m_rack);
    ComponentContainer* list = m_unit->parentContainer();
    if (list == nullptr)
        list = m_rack->ownContainer();
    if (insert) {
        if (m_position == nullptr)
            list->append(m_unit, true);
        else
            list->insert(m_unit, m_position, !m_before, true);
        if (m_switchOnAfterInsert)
            m_unit->switchOn(false);
    } else if (list->contains(m_unit)) {
        m_position = m_unit->next();
        m_switchOnAfterInsert = !m_unit->isSwitchedOff();
        m_before = true;
        list->remove(m_unit, true);
    }
    m_rack->afterListCommand();
    return true;
}

} // namespace OVN::VLTR::DB
