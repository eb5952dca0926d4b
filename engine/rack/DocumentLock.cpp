#include "engine/rack/DocumentLock.h"

namespace OVN::VLTR::DB {

uint32_t DocumentLock::callerReads() const
{
    auto it = m_readersByThread.find(std::this_thread::get_id());
    return it != m_readersByThread.end() ? it->second : 0;
}

bool DocumentLock::isHeldExclusivelyByCaller() const
{
    std::lock_guard state(m_state);
    return callerWrites();
}

void DocumentLock::lock()
{
    std::unique_lock state(m_state);
    if (callerWrites()) {
        ++m_writeDepth;
        return;
    }
    // One writer at a time; it then waits until only its own shared holds (if any) remain.
    m_changed.wait(state, [this] { return m_writeDepth == 0 && !m_writerWaiting; });
    m_writerWaiting = true;
    const uint32_t own = callerReads();
    m_changed.wait(state, [this, own] { return m_readers == own; });
    m_writerWaiting = false;
    m_writer = std::this_thread::get_id();
    m_writeDepth = 1;
}

bool DocumentLock::try_lock()
{
    std::lock_guard state(m_state);
    if (callerWrites()) {
        ++m_writeDepth;
        return true;
    }
    if (m_writeDepth != 0 || m_writerWaiting || m_readers != callerReads())
        return false;
    m_writer = std::this_thread::get_id();
    m_writeDepth = 1;
    return true;
}

void DocumentLock::unlock()
{
    {
        std::lock_guard state(m_state);
        if (!callerWrites())
            return;
        if (--m_writeDepth != 0)
            return;
        m_writer = std::thread::id();
    }
    m_changed.notify_all();
}

void DocumentLock::lock_shared()
{
    std::unique_lock state(m_state);
    if (callerWrites()) {
        ++m_nestedShared;
        return;
    }
    // A reader that already reads passes, or a waiting writer would wait on it for ever.
    if (callerReads() == 0)
        m_changed.wait(state, [this] { return m_writeDepth == 0 && !m_writerWaiting; });
    ++m_readers;
    ++m_readersByThread[std::this_thread::get_id()];
}

bool DocumentLock::try_lock_shared()
{
    std::lock_guard state(m_state);
    if (callerWrites()) {
        ++m_nestedShared;
        return true;
    }
    if (callerReads() == 0 && (m_writeDepth != 0 || m_writerWaiting))
        return false;
    ++m_readers;
    ++m_readersByThread[std::this_thread::get_id()];
    return true;
}

void DocumentLock::unlock_shared()
{
    {
        std::lock_guard state(m_state);
        if (callerWrites() && m_nestedShared > 0) {
            --m_nestedShared;
            return;
        }
        auto it = m_readersByThread.find(std::this_thread::get_id());
        if (it == m_readersByThread.end())
            return;
        if (--it->second == 0)
            m_readersByThread.erase(it);
        --m_readers;
    }
    m_changed.notify_all();
}

} // namespace OVN::VLTR::DB
