#include "sound/undo/UndoTransactionScope.h"

#include "platform/DebugLog.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoSubscriber.h"

#include <exception>
#include <string>

namespace OVN::PM {

namespace {

void logScopeFailure(const char* reason)
{
    const std::string line = std::string("closing an undo transaction failed, history cleared: ") + reason;
    OVN::GP::DebugLog::write("+Undo", line.c_str());
}

} // namespace

UndoTransactionScope::UndoTransactionScope(UndoSubscriber* subscriber, std::string label)
    : m_subscriber(subscriber), m_buffer(subscriber != nullptr ? subscriber->undoBuffer() : nullptr)
{
    if (m_buffer == nullptr)
        return;
    m_buffer->lock();
    if (!m_subscriber->isUndoRecording())
        return;
    try {
        m_buffer->beginTransaction(m_subscriber, std::move(label));
    } catch (...) {
        m_buffer->unlock();
        throw;
    }
}

UndoTransactionScope::~UndoTransactionScope()
{
    if (m_buffer == nullptr)
        return;
    // The unlock releases the mutex before it notifies, so once it is entered the lock is gone
    // whatever it throws.
    bool unlocked = false;
    try {
        if (m_subscriber->isUndoRecording())
            m_buffer->commitTransaction();
        unlocked = true;
        m_buffer->unlock();
        return;
    } catch (const std::exception& error) {
        logScopeFailure(error.what());
    } catch (...) {
        logScopeFailure("unknown exception");
    }
    m_buffer->resetAfterFailure();
    if (!unlocked) {
        try {
            m_buffer->unlock();
        } catch (...) {
            logScopeFailure("unlock failed");
        }
    }
}

} // namespace OVN::PM
