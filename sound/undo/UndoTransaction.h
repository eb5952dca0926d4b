#pragma once
// A group of commands that is undone and redone as one history entry (an edit's transaction
// scope, or a run of merged commands). It owns its commands. Its children run as they are added,
// so its own first execution does nothing. Same threads as UndoCommand.

#include "sound/undo/UndoCommand.h"

#include <list>

namespace OVN::PM {

class UndoTransaction : public UndoCommand {
public:
    UndoTransaction() = default;
    explicit UndoTransaction(std::string label) : UndoCommand(std::move(label)) {}
    // Destroys every child, first to last, discarding those not yet discarded.
    ~UndoTransaction() override;

    // Undo runs the children backward from last to first, redo forward from first to last; both
    // stop at the first child that fails. Any other reason does nothing.
    bool execute(bool forward, int reason) override;
    // Discards the children from last to first; stops at the first that fails.
    bool discard() override;
    // Kind 1 lists the children in undo order (last first), kind 2 in execution order; other
    // kinds write nothing.
    void dump(int kind, int indent) const override;

    const std::list<UndoCommand*>& commands() const { return m_commands; }
    bool empty() const { return m_commands.empty(); }
    size_t size() const { return m_commands.size(); }

private:
    friend class UndoBuffer;

    // Takes ownership.
    void append(UndoCommand* command) { m_commands.push_back(command); }

    std::list<UndoCommand*> m_commands;
};

} // namespace OVN::PM
