#include "sound/undo/UndoTransaction.h"

#include "sound/undo/UndoBuffer.h"

namespace OVN::PM {

UndoTransaction::~UndoTransaction()
{
    for (UndoCommand* command : m_commands)
        UndoBuffer::destroyCommand(command);
}

bool UndoTransaction::execute(bool, int reason)
{
    if (reason == kUndo) {
        for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
            UndoCommand* command = *it;
            const bool ok = command->execute(false, kUndo);
            command->m_state |= kStateReverted;
            command->m_applied = false;
            if (!ok)
                return false;
        }
        return true;
    }
    if (reason == kRedo) {
        for (UndoCommand* command : m_commands) {
            const bool ok = command->execute(true, kRedo);
            command->m_state |= kStateExecuted;
            command->m_applied = true;
            if (!ok)
                return false;
        }
        return true;
    }
    return true;
}

bool UndoTransaction::discard()
{
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
        UndoCommand* command = *it;
        if (command->isDiscarded())
            continue;
        bool ok = false;
        try {
            ok = command->discard();
        } catch (...) {
            // Gone for good all the same: it is never discarded twice.
            UndoBuffer::markDiscarded(command);
            throw;
        }
        UndoBuffer::markDiscarded(command);
        if (!ok)
            return false;
    }
    return true;
}

void UndoTransaction::dump(int kind, int indent) const
{
    if (kind != 1 && kind != 2)
        return;
    writeDumpLine(indent);
    if (kind == 1) {
        for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
            (*it)->dump(kind, indent + 1);
    } else {
        for (UndoCommand* command : m_commands)
            command->dump(kind, indent + 1);
    }
}

} // namespace OVN::PM
