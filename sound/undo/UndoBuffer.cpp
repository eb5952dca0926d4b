#include "sound/undo/UndoBuffer.h"

#include "platform/DebugLog.h"
#include "sound/undo/UndoCommand.h"
#include "sound/undo/UndoSubscriber.h"
#include "sound/undo/UndoSyncError.h"
#include "sound/undo/UndoTransaction.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace OVN::PM {

namespace {

void logUndoFailure(const char* what, const char* reason)
{
    const std::string line = std::string(what) + ": " + reason;
    OVN::GP::DebugLog::write("+Undo", line.c_str());
}

// Logs the exception being handled.
void logCurrentException(const char* what)
{
    try {
        throw;
    } catch (const std::exception& error) {
        logUndoFailure(what, error.what());
    } catch (const UndoSyncError& error) {
        logUndoFailure(what, ("command submitted out of turn: " + error.label()).c_str());
    } catch (...) {
        logUndoFailure(what, "unknown exception");
    }
}

void eraseEntry(std::deque<UndoCommand*>& list, UndoCommand* command)
{
    const auto found = std::find(list.begin(), list.end(), command);
    if (found != list.end())
        list.erase(found);
}

} // namespace

// Raises the execution depth while a command executes, so that commands submitted from inside
// it are recognised as nested.
class UndoBuffer::ExecutionDepthGuard {
public:
    explicit ExecutionDepthGuard(std::atomic<int32_t>& depth) : m_depth(depth) { m_depth.fetch_add(1); }
    ~ExecutionDepthGuard() { m_depth.fetch_sub(1); }
    ExecutionDepthGuard(const ExecutionDepthGuard&) = delete;
    ExecutionDepthGuard& operator=(const ExecutionDepthGuard&) = delete;

private:
    std::atomic<int32_t>& m_depth;
};

// Runs a clear that was deferred while a command executed, once the outermost execution is over
// (on every way out of it).
class UndoBuffer::PendingClearRunner {
public:
    explicit PendingClearRunner(UndoBuffer& buffer) : m_buffer(buffer) {}
    ~PendingClearRunner() { m_buffer.runPendingClear(); }
    PendingClearRunner(const PendingClearRunner&) = delete;
    PendingClearRunner& operator=(const PendingClearRunner&) = delete;

private:
    UndoBuffer& m_buffer;
};

UndoBuffer::UndoBuffer() { m_worker.start(this, false); }

UndoBuffer::~UndoBuffer()
{
    // First the worker, so that no trim runs while the history goes away; its last pass has
    // emptied the deletion queue.
    m_worker.stop();
    shutdown();
    // A transaction still open here (a scope outliving its buffer) kept the clear pending:
    // nothing of the history may outlive the buffer.
    std::lock_guard guard(m_mutex);
    m_openTransaction = nullptr;
    clearLocked();
    while (!m_deletionQueue.empty()) {
        UndoCommand* command = m_deletionQueue.front();
        m_deletionQueue.pop_front();
        destroyCommand(command);
    }
}

void UndoBuffer::lock()
{
    m_mutex.lock();
    m_lockDepth.fetch_add(1);
}

void UndoBuffer::unlock()
{
    std::vector<UndoListener*> listeners;
    const int32_t depth = m_lockDepth.fetch_sub(1) - 1;
    if (depth == 0 && !m_listeners.empty())
        listeners.assign(m_listeners.begin(), m_listeners.end());
    m_mutex.unlock();
    const UndoNotification payload;
    for (UndoListener* listener : listeners)
        listener->notify(kUndoNotifyUnlocked, &payload);
}

void UndoBuffer::setMaxEntries(int32_t count)
{
    std::lock_guard guard(m_mutex);
    m_maxEntries = count;
    m_worker.wake();
}

void UndoBuffer::setMaxMemory(int32_t bytes)
{
    std::lock_guard guard(m_mutex);
    m_maxMemory = bytes;
    m_worker.wake();
}

void UndoBuffer::setStrictMode(bool strict)
{
    std::lock_guard guard(m_mutex);
    m_strict = strict;
}

void UndoBuffer::setRecording(bool recording)
{
    std::lock_guard guard(m_mutex);
    m_recording = recording;
}

bool UndoBuffer::isRecording() const
{
    std::lock_guard guard(m_mutex);
    return m_recording;
}

bool UndoBuffer::canUndo() const
{
    std::lock_guard guard(m_mutex);
    return !m_undoList.empty();
}

bool UndoBuffer::canRedo() const
{
    std::lock_guard guard(m_mutex);
    return !m_redoList.empty();
}

std::string UndoBuffer::undoLabel() const
{
    std::lock_guard guard(m_mutex);
    return m_undoList.empty() ? m_emptyListLabel : m_undoList.front()->label();
}

std::string UndoBuffer::redoLabel() const
{
    std::lock_guard guard(m_mutex);
    return m_redoList.empty() ? m_emptyListLabel : m_redoList.front()->label();
}

int32_t UndoBuffer::memoryInUse() const
{
    std::lock_guard guard(m_mutex);
    return m_memoryInUse;
}

void UndoBuffer::addListener(UndoListener* listener)
{
    std::lock_guard guard(m_mutex);
    m_listeners.insert(listener);
}

void UndoBuffer::removeListener(UndoListener* listener)
{
    std::lock_guard guard(m_mutex);
    m_listeners.erase(listener);
}

void UndoBuffer::notifyExecuted() { send(kUndoNotifyExecuted); }

void UndoBuffer::notifyUndone() { send(kUndoNotifyUndone); }

void UndoBuffer::notifyRedone() { send(kUndoNotifyRedone); }

void UndoBuffer::notifyFiled() { send(kUndoNotifyFiled); }

void UndoBuffer::send(int code)
{
    if (m_listeners.empty())
        return;
    // A copy, so that a listener may add or remove listeners.
    const std::vector<UndoListener*> listeners(m_listeners.begin(), m_listeners.end());
    const UndoNotification payload;
    for (UndoListener* listener : listeners)
        listener->notify(code, &payload);
}

bool UndoBuffer::canRecord() const { return m_executionDepth.load() == 0 && m_enabled && m_recording; }

void UndoBuffer::addMemory(int32_t size)
{
    const int64_t sum = static_cast<int64_t>(m_memoryInUse) + size;
    m_memoryInUse = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

void UndoBuffer::subtractMemory(int32_t size) { addMemory(-size); }

void UndoBuffer::markDiscarded(UndoCommand* command)
{
    const bool counted = (command->m_state & UndoCommand::kStatePrepared) != 0 && !command->isDiscarded();
    command->m_state |= UndoCommand::kStateDiscarded;
    // Only prepared commands were counted.
    if (counted && command->m_buffer != nullptr)
        command->m_buffer->subtractMemory(command->memorySize());
}

void UndoBuffer::destroyCommand(UndoCommand* command) noexcept
{
    if (command == nullptr)
        return;
    UndoBuffer* buffer = command->m_buffer;
    if (!command->isDiscarded()) {
        const bool recording = buffer != nullptr && buffer->m_recording;
        if (buffer != nullptr)
            buffer->m_recording = false;
        try {
            command->discard();
        } catch (...) {
            logCurrentException("discarding an undo command failed");
        }
        // A command whose discard threw is still gone for good: it is never discarded twice.
        try {
            markDiscarded(command);
        } catch (...) {
            logCurrentException("discarding an undo command failed");
        }
        if (buffer != nullptr)
            buffer->m_recording = recording;
    }
    try {
        delete command;
    } catch (...) {
        logCurrentException("destroying an undo command failed");
    }
}

bool UndoBuffer::executeFirst(UndoCommand* command)
{
    ExecutionDepthGuard depth(m_executionDepth);
    const bool prepared = command->prepare();
    command->m_state |= UndoCommand::kStatePrepared;
    addMemory(command->memorySize());
    if (!prepared) {
        try {
            command->discard();
        } catch (...) {
            markDiscarded(command);
            throw;
        }
        markDiscarded(command);
        return false;
    }
    const bool executed = command->execute(true, UndoCommand::kFirstExecution);
    command->m_state |= UndoCommand::kStateExecuted;
    command->m_applied = true;
    if (executed) {
        notifyExecuted();
        return true;
    }
    command->execute(false, UndoCommand::kUndo);
    command->m_state |= UndoCommand::kStateReverted;
    command->m_applied = false;
    return false;
}

bool UndoBuffer::executeFirstOrDestroy(UndoCommand* command)
{
    try {
        return executeFirst(command);
    } catch (...) {
        destroyCommand(command);
        throw;
    }
}

bool UndoBuffer::submitCommand(std::unique_ptr<UndoCommand> command, bool record)
{
    std::lock_guard guard(m_mutex);
    PendingClearRunner pendingClear(*this);
    return submit(command.release(), record);
}

bool UndoBuffer::submit(UndoCommand* command, bool record)
{
    if (command->m_buffer == nullptr)
        command->m_buffer = this;

    if (canRecord() && record) {
        try {
            if (m_mergeTransaction != nullptr && m_mergeTransaction != command) {
                const bool accepted = command->isMergeable()
                                      && (m_mergeTransaction->empty()
                                          || m_mergeTransaction->commands().front()->canMergeWith(*command));
                if (!accepted)
                    m_mergeTransaction = nullptr;
            }
            if (command->isMergeable()) {
                if (m_mergeTransaction == nullptr)
                    startMerge(*command);
            }
        } catch (...) {
            destroyCommand(command);
            throw;
        }
        if (command->isMergeable() && m_mergeTransaction != nullptr) {
            addToMerge(command);
            return true;
        }
        if (m_openTransaction != nullptr) {
            executeFirstOrDestroy(command);
            m_openTransaction->append(command);
            return true;
        }
        return fileEntry(command);
    }

    if (m_executionDepth.load() > 0 && m_recording && record) {
        executeFirstOrDestroy(command);
        std::string label = command->label();
        destroyCommand(command);
        if (m_strict)
            throw UndoSyncError(std::move(label));
        return false;
    }

    executeFirstOrDestroy(command);
    destroyCommand(command);
    return false;
}

bool UndoBuffer::fileEntry(UndoCommand* command)
{
    m_undoList.push_front(command);
    m_worker.wake();
    bool executed = false;
    try {
        executed = executeFirst(command);
    } catch (...) {
        // Never leave a command that failed half-way at the front of the history.
        eraseEntry(m_undoList, command);
        destroyCommand(command);
        throw;
    }
    if (!executed) {
        eraseEntry(m_undoList, command);
        destroyCommand(command);
        return false;
    }
    dropRedoList();
    notifyFiled();
    return true;
}

void UndoBuffer::startMerge(UndoCommand& command)
{
    auto* run = new UndoTransaction(command.label());
    run->m_subscriber = command.m_subscriber;
    m_mergeTransaction = run;
    // Filed like any other entry (or into the open transaction).
    bool filed = false;
    try {
        filed = submit(run, true);
    } catch (...) {
        m_mergeTransaction = nullptr;
        throw;
    }
    // A run that could not be filed is gone; the command then goes its way alone.
    if (!filed)
        m_mergeTransaction = nullptr;
}

void UndoBuffer::addToMerge(UndoCommand* command)
{
    executeFirstOrDestroy(command);
    // A run keeps its first and its latest command: undo goes back to the state before the
    // first, redo to the latest.
    if (m_mergeTransaction->size() >= 2) {
        UndoCommand* replaced = m_mergeTransaction->m_commands.back();
        m_mergeTransaction->m_commands.pop_back();
        destroyCommand(replaced);
    }
    m_mergeTransaction->append(command);
}

void UndoBuffer::dropRedoList()
{
    if (m_redoList.empty())
        return;
    while (!m_redoList.empty()) {
        m_deletionQueue.push_back(m_redoList.front());
        m_redoList.pop_front();
    }
    m_worker.wake();
}

bool UndoBuffer::beginTransaction(UndoSubscriber* subscriber, std::string label)
{
    std::lock_guard guard(m_mutex);
    m_mergeTransaction = nullptr;
    auto transaction = std::make_unique<UndoTransaction>();
    transaction->m_subscriber = subscriber;
    if (m_openTransaction == nullptr)
        transaction->setName(std::move(label));
    return openTransaction(std::move(transaction));
}

bool UndoBuffer::openTransaction(std::unique_ptr<UndoTransaction> owned)
{
    std::lock_guard guard(m_mutex);
    PendingClearRunner pendingClear(*this);
    UndoTransaction* transaction = owned.release();
    m_mergeTransaction = nullptr;
    transaction->m_enclosing = m_openTransaction;
    transaction->m_buffer = this;
    if (canRecord()) {
        if (m_openTransaction != nullptr) {
            executeFirstOrDestroy(transaction);
            m_openTransaction->append(transaction);
        } else if (!submit(transaction, true)) {
            // Not filed, hence already destroyed: nothing to open.
            return false;
        }
        m_openTransaction = transaction;
        return true;
    }
    executeFirstOrDestroy(transaction);
    destroyCommand(transaction);
    return false;
}

void UndoBuffer::commitTransaction()
{
    std::lock_guard guard(m_mutex);
    m_mergeTransaction = nullptr;
    if (m_openTransaction == nullptr || !canRecord())
        return;
    m_openTransaction = m_openTransaction->m_enclosing;
    if (m_openTransaction == nullptr && m_clearPending) {
        m_clearPending = false;
        clear();
    }
}

bool UndoBuffer::undoStep()
{
    m_mergeTransaction = nullptr;
    if (!m_enabled || m_undoList.empty())
        return false;
    ExecutionDepthGuard depth(m_executionDepth);
    UndoCommand* command = m_undoList.front();
    const bool undone = command->execute(false, UndoCommand::kUndo);
    command->m_state |= UndoCommand::kStateReverted;
    command->m_applied = false;
    if (undone) {
        eraseEntry(m_undoList, command);
        m_redoList.push_front(command);
        notifyUndone();
        return true;
    }
    command->execute(true, UndoCommand::kRedo);
    command->m_state |= UndoCommand::kStateExecuted;
    command->m_applied = true;
    return false;
}

bool UndoBuffer::redoStep()
{
    m_mergeTransaction = nullptr;
    if (!m_enabled || m_redoList.empty())
        return false;
    ExecutionDepthGuard depth(m_executionDepth);
    UndoCommand* command = m_redoList.front();
    const bool redone = command->execute(true, UndoCommand::kRedo);
    command->m_state |= UndoCommand::kStateExecuted;
    command->m_applied = true;
    if (redone) {
        eraseEntry(m_redoList, command);
        m_undoList.push_front(command);
        notifyRedone();
        return true;
    }
    command->execute(false, UndoCommand::kUndo);
    command->m_state |= UndoCommand::kStateReverted;
    command->m_applied = false;
    return false;
}

bool UndoBuffer::undo()
{
    std::lock_guard guard(m_mutex);
    PendingClearRunner pendingClear(*this);
    try {
        const std::string before = m_undoList.empty() ? m_emptyListLabel : m_undoList.front()->label();
        const bool undone = undoStep();
        const std::string after = m_undoList.empty() ? m_emptyListLabel : m_undoList.front()->label();
        if (before == m_pairedLabel && after == m_pairedLabel)
            undoStep();
        return undone;
    } catch (...) {
        logCurrentException("undo failed, history cleared");
        clear();
        return false;
    }
}

bool UndoBuffer::redo()
{
    std::lock_guard guard(m_mutex);
    PendingClearRunner pendingClear(*this);
    try {
        const std::string before = m_redoList.empty() ? m_emptyListLabel : m_redoList.front()->label();
        const bool redone = redoStep();
        const std::string after = m_redoList.empty() ? m_emptyListLabel : m_redoList.front()->label();
        if (before == m_pairedLabel && after == m_pairedLabel)
            redoStep();
        return redone;
    } catch (...) {
        logCurrentException("redo failed, history cleared");
        clear();
        return false;
    }
}

void UndoBuffer::clear()
{
    try {
        lock();
    } catch (...) {
        return;
    }
    try {
        // Commands of the open transaction, or the one executing, must outlive this call.
        if (m_openTransaction != nullptr || m_executionDepth.load() > 0)
            m_clearPending = true;
        else
            clearLocked();
    } catch (...) {
        logCurrentException("clearing the undo history failed");
    }
    try {
        unlock();
    } catch (...) {
        logCurrentException("undo listener failed");
    }
}

void UndoBuffer::clearLocked()
{
    m_mergeTransaction = nullptr;
    m_clearPending = false;
    while (!m_redoList.empty()) {
        UndoCommand* command = m_redoList.front();
        m_redoList.pop_front();
        destroyCommand(command);
    }
    while (!m_undoList.empty()) {
        UndoCommand* command = m_undoList.front();
        m_undoList.pop_front();
        destroyCommand(command);
    }
    // The open transaction, if any, was part of the history.
    m_openTransaction = nullptr;
}

void UndoBuffer::runPendingClear()
{
    if (m_clearPending && m_openTransaction == nullptr && m_executionDepth.load() == 0)
        clear();
}

void UndoBuffer::resetAfterFailure() noexcept
{
    {
        std::lock_guard guard(m_mutex);
        m_mergeTransaction = nullptr;
        m_openTransaction = nullptr;
    }
    clear();
}

void UndoBuffer::shutdown()
{
    std::lock_guard guard(m_mutex);
    m_mergeTransaction = nullptr;
    m_enabled = false;
    m_recording = false;
    clear();
}

void UndoBuffer::trim()
{
    // The worker's trimming changes nothing the listeners follow (the newest entry stays), so
    // it takes the buffer's mutex without the lock's unlock notification: a notification from
    // the worker could reach a listener its owner has just removed and destroyed.
    for (;;) {
        std::unique_lock guard(m_mutex);
        bool more = false;
        while (!m_deletionQueue.empty()) {
            UndoCommand* command = m_deletionQueue.front();
            m_deletionQueue.pop_front();
            destroyCommand(command);
        }
        const size_t entryLimit = static_cast<size_t>(std::max<int32_t>(m_maxEntries, 0));
        const bool withinLimits = m_memoryInUse <= m_maxMemory && m_undoList.size() <= entryLimit;
        // The most recent entry is never trimmed.
        if (!withinLimits && m_undoList.size() > 1) {
            UndoCommand* oldest = m_undoList.back();
            m_undoList.pop_back();
            destroyCommand(oldest);
            more = m_undoList.size() >= 2;
        }
        guard.unlock();
        if (!more)
            return;
    }
}

} // namespace OVN::PM
