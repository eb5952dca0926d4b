#include "engine/database/BlockingUndoSubscriber.h"

#include "engine/database/Database.h"
#include "engine/database/Rack.h"
#include "engine/database/SoundDatabase.h"
#include "engine/database/UIDatabase.h"
#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoCommand.h"
#include "sound/undo/UndoSyncError.h"



namespace OVN::VLTR::DB {

namespace {

// Holds what one command execution locked and releases it in reverse: the undo buffer first
// (its queued notifications run once its depth returns to 0), then the document-lock
// acquisitions, the later one first.
class CommandLockGuard {
public:
    CommandLockGuard() = default;
    CommandLockGuard(const CommandLockGuard&) = delete;
    CommandLockGuard& operator=(const CommandLockGuard&) = delete;
    ~CommandLockGuard()
    {
        if (m_buffer != nullptr)
            m_buffer->unlock();
        for (int i = m_count - 1; i >= 0; --i) {
            if (m_exclusive[i])
                m_locks[i]->unlock();
            else
                m_locks[i]->unlock_shared();
        }
    }

    void lockBuffer(OVN::PM::UndoBuffer* buffer)
    {
        if (buffer == nullptr)
            return;
        buffer->lock();
        m_buffer = buffer;
    }
    void lockDocument(DocumentLock* lock, bool exclusive)
    {
        if (lock == nullptr || m_count == 2)
            return;
        if (exclusive)
            lock->lock();
        else
            lock->lock_shared();
        m_locks[m_count] = lock;
        m_exclusive[m_count] = exclusive;
        ++m_count;
    }

private:
    DocumentLock* m_locks[2] = {nullptr, nullptr};
    bool m_exclusive[2] = {false, false};
    int m_count = 0;
    OVN::PM::UndoBuffer* m_buffer = nullptr;
};

} // namespace

OVN::PM::UndoBuffer* BlockingUndoSubscriber::undoBuffer()
{
    Database* root = rootDatabase();
    if (root == nullptr || static_cast<BlockingUndoSubscriber*>(root) == this)
        return nullptr;
    return static_cast<BlockingUndoSubscriber*>(root)->undoBuffer();
}

void BlockingUndoSubscriber::executeCommand(std::unique_ptr<OVN::PM::UndoCommand> command, int lockKind)
{
    Database* root = rootDatabase();
    SoundDatabase* sound = root != nullptr ? root->soundDatabase() : nullptr;
    DocumentLock* documentLock = sound != nullptr ? &sound->rack().documentLock() : nullptr;

    OVN::PM::UndoBuffer* buffer = nullptr;
    {
        CommandLockGuard guard;
        const bool takesBuffer = lockKind == 1 || lockKind == 2 || lockKind == 4 || lockKind == 5;
        if (takesBuffer) {
            buffer = undoBuffer();
            guard.lockBuffer(buffer);
        }
        if (lockKind == 1 || lockKind == 5)
            guard.lockDocument(documentLock, true);
        else if (lockKind == 0 || lockKind == 3 || lockKind == 4)
            guard.lockDocument(documentLock, false);

        try {
            OVN::PM::UndoSubscriber::executeCommand(std::move(command));
            return;
        } catch (const OVN::PM::UndoSyncError& error) {
            const std::string label = error.label();
            reportUndoError(label);
            if (buffer == nullptr)
                buffer = undoBuffer();
            if (buffer != nullptr)
                buffer->clearHistory();
        }
    }
}

std::string BlockingUndoSubscriber::undoErrorMessage(const std::string& commandLabel)
{
    return "The Command " + commandLabel +
           " has caused a serious error in the Undo-System. The application may be instable now.\n"
           "Please save your work as soon as possible and tell us about the bug at " +
           kSupportAddress + ".";
}

void BlockingUndoSubscriber::reportUndoError(const std::string& commandLabel)
{
    Database* root = rootDatabase();
    if (root == nullptr)
        return;
    UIDatabase* ui = root->uiDatabase();
    if (ui == nullptr)
        return;
    ui->emitMessage(undoErrorMessage(commandLabel), kErrorTitle);
}

} // namespace OVN::VLTR::DB
