#pragma once
// The undo history of one instrument: it executes every submitted command, files it (alone, in
// the open transaction or in a run of merged commands), and walks the history backward and
// forward. Every operation runs on the user-interface thread under the buffer's recursive mutex,
// which an edit holds from its first to its last command; trimming the history to its limits
// and destroying dropped commands happen on the buffer's worker thread ("Media Lib Worker").

#include "media/worker/Worker.h"
#include "sound/undo/UndoListener.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace OVN::PM {

class UndoCommand;
class UndoSubscriber;
class UndoTransaction;

class UndoBuffer {
public:
    static constexpr int32_t kDefaultMaxMemory = 1048576;
    static constexpr int32_t kDefaultMaxEntries = 100000;

    // Starts the worker thread and returns once it runs.
    UndoBuffer();
    // Stops the worker, shuts the history down and destroys every command still held.
    virtual ~UndoBuffer();

    UndoBuffer(const UndoBuffer&) = delete;
    UndoBuffer& operator=(const UndoBuffer&) = delete;

    // Recursive. When the last outstanding lock is released, listeners get kUndoNotifyUnlocked
    // after the mutex has been released.
    void lock();
    void unlock();

    // Limits of the undo list, enforced after the fact by the worker (woken here).
    void setMaxEntries(int32_t count);
    void setMaxMemory(int32_t bytes);
    // In strict mode a command submitted while another executes raises UndoSyncError.
    void setStrictMode(bool strict);
    void setRecording(bool recording);
    bool isRecording() const;

    bool canUndo() const;
    bool canRedo() const;
    // The label of the next entry to undo / redo; "Error!" when there is none.
    std::string undoLabel() const;
    std::string redoLabel() const;
    // One user-level step (two when the two front entries both carry the label "change sound
    // name"). An exception inside clears the history. Returns whether the first step succeeded.
    bool undo();
    bool redo();

    // Executes the command and files it when recording; the command belongs to the buffer from
    // here on, whatever the outcome. Returns whether it was filed (or merged). A command that
    // throws during its first execution is destroyed and the exception passes on.
    bool submitCommand(std::unique_ptr<UndoCommand> command, bool record);

    // Open one transaction level: a new transaction for the subscriber (labelled only when it is
    // the outermost level), or the given one. False when the buffer does not record.
    bool beginTransaction(UndoSubscriber* subscriber, std::string label);
    bool openTransaction(std::unique_ptr<UndoTransaction> transaction);
    // Closes the innermost open level; closing the outermost one runs a pending clear.
    void commitTransaction();

    // Drops the whole history. Inside a transaction or while a command executes it only marks
    // the clear as pending: the end of the outermost transaction or of that execution runs it.
    void clear();
    void clearHistory() { clear(); }
    // From here on nothing is recorded and undo and redo do nothing.
    void shutdown();

    // The worker's step: destroys queued commands and drops the oldest entries while the undo
    // list exceeds a limit, keeping at least one entry.
    void trim();

    void addListener(UndoListener* listener);
    void removeListener(UndoListener* listener);

    // Sum of memorySize() over the prepared commands not yet discarded.
    int32_t memoryInUse() const;

    // For tests and diagnostics: the done event tells when a trim pass has ended.
    ovn::vellatone::media::Worker<UndoBuffer>& worker() { return m_worker; }

protected:
    virtual void notifyExecuted();
    virtual void notifyUndone();
    virtual void notifyRedone();
    virtual void notifyFiled();

private:
    friend class ovn::vellatone::media::Worker<UndoBuffer>;
    friend class UndoTransaction;
    friend class UndoTransactionScope;

    class ExecutionDepthGuard;
    class PendingClearRunner;

    void service() { trim(); }

    // Discards a command that has not been discarded yet (with recording off, so that nothing
    // its discard submits is recorded) and deletes it. Never throws.
    static void destroyCommand(UndoCommand* command) noexcept;
    // Sets the discarded bit and takes the command's size off its buffer's memory in use.
    static void markDiscarded(UndoCommand* command);
    // After a failure the history cannot be trusted: forget every open level and clear it.
    void resetAfterFailure() noexcept;

    bool submit(UndoCommand* command, bool record);
    bool executeFirst(UndoCommand* command);
    // As executeFirst, but a command that throws is destroyed before the exception goes on.
    bool executeFirstOrDestroy(UndoCommand* command);
    bool fileEntry(UndoCommand* command);
    void startMerge(UndoCommand& command);
    void addToMerge(UndoCommand* command);
    void dropRedoList();
    bool undoStep();
    bool redoStep();
    bool canRecord() const;
    void clearLocked();
    void runPendingClear();
    void addMemory(int32_t size);
    void subtractMemory(int32_t size);
    void send(int code);

    ovn::vellatone::media::Worker<UndoBuffer> m_worker;
    std::deque<UndoCommand*> m_deletionQueue;
    // Fronts: the most recent entry / the next entry to redo.
    std::deque<UndoCommand*> m_undoList;
    std::deque<UndoCommand*> m_redoList;
    std::atomic<int32_t> m_executionDepth{0};
    UndoTransaction* m_openTransaction = nullptr;
    UndoTransaction* m_mergeTransaction = nullptr;
    int32_t m_memoryInUse = 0;
    int32_t m_maxMemory = kDefaultMaxMemory;
    int32_t m_maxEntries = kDefaultMaxEntries;
    bool m_enabled = true;
    bool m_recording = false;
    std::set<UndoListener*> m_listeners;
    mutable std::recursive_mutex m_mutex;
    std::atomic<int32_t> m_lockDepth{0};
    bool m_strict = false;
    std::string m_pairedLabel = "change sound name";
    std::string m_emptyListLabel = "Error!";
    bool m_clearPending = false;
};

} // namespace OVN::PM
