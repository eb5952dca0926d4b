#pragma once
// One undoable edit: the undo buffer executes it forward once when it is submitted, then
// backward on undo and forward on redo, and discards it when it leaves the history for good.
// Commands run on the thread that edits (the user-interface thread); discard and destruction
// of trimmed or dropped commands run on the undo buffer's worker thread, under its lock.

#include <cstdint>
#include <string>

namespace OVN::PM {

class UndoBuffer;
class UndoSubscriber;
class UndoTransaction;

class UndoCommand {
public:
    // Bits of stateFlags(), set by the buffer.
    static constexpr uint32_t kStateCreated = 1;
    static constexpr uint32_t kStatePrepared = 2;
    static constexpr uint32_t kStateExecuted = 4;
    static constexpr uint32_t kStateReverted = 8;
    static constexpr uint32_t kStateDiscarded = 0x20;

    // Reasons passed to execute.
    static constexpr int kFirstExecution = 0;
    static constexpr int kUndo = 1;
    static constexpr int kRedo = 2;

    // What every command counts against the history's memory budget unless it says otherwise.
    static constexpr int kDefaultMemorySize = 80;

    UndoCommand() = default;
    explicit UndoCommand(std::string label) : m_label(std::move(label)) {}
    virtual ~UndoCommand() = default;

    UndoCommand(const UndoCommand&) = delete;
    UndoCommand& operator=(const UndoCommand&) = delete;

    // forward: do or redo (true) or undo (false); reason: kFirstExecution, kUndo or kRedo.
    // Returns success.
    virtual bool execute(bool forward, int reason);
    // Called once before the first execution; false discards the command unexecuted.
    virtual bool prepare();
    // Called once when the command leaves the history for good.
    virtual bool discard();
    // Writes "<two dots per indent level><label>" (or "<unspecified>") to the standard output.
    virtual void dump(int kind, int indent) const;
    virtual bool isMergeable() const;
    // Whether other may join a run of merged commands that this command started.
    virtual bool canMergeWith(const UndoCommand& other) const;
    virtual int mergeKind() const;
    virtual int memorySize() const;

    void setName(std::string label) { m_label = std::move(label); }
    const std::string& label() const { return m_label; }
    bool isApplied() const { return m_applied; }
    bool isReverted() const { return !m_applied; }
    uint32_t stateFlags() const { return m_state; }
    bool isDiscarded() const { return (m_state & kStateDiscarded) != 0; }

    UndoTransaction* enclosingTransaction() const { return m_enclosing; }
    UndoBuffer* buffer() const { return m_buffer; }
    UndoSubscriber* subscriber() const { return m_subscriber; }

protected:
    // The line dump writes for this command.
    void writeDumpLine(int indent) const;

private:
    friend class UndoBuffer;
    friend class UndoSubscriber;
    friend class UndoTransaction;

    uint32_t m_state = kStateCreated;
    UndoTransaction* m_enclosing = nullptr;
    UndoBuffer* m_buffer = nullptr;
    UndoSubscriber* m_subscriber = nullptr;
    std::string m_label;
    bool m_applied = false;
};

} // namespace OVN::PM
