#pragma once
// Base of every object that makes undoable edits: it hands its commands to its undo buffer,
// recorded in the history unless its own recording is switched off. User-interface thread.

#include <memory>

namespace OVN::PM {

class UndoBuffer;
class UndoCommand;

class UndoSubscriber {
public:
    UndoSubscriber() = default;
    virtual ~UndoSubscriber() = default;

    // The buffer this subscriber's commands go to.
    virtual UndoBuffer* undoBuffer() = 0;

    // Makes this subscriber the command's submitter and submits it to undoBuffer() with this
    // subscriber's recording flag; the command belongs to the buffer from here on. Returns the
    // buffer's result. Throws std::logic_error when there is no buffer.
    bool executeCommand(std::unique_ptr<UndoCommand> command);

    void setUndoRecording(bool record) { m_record = record; }
    bool isUndoRecording() const { return m_record; }

private:
    bool m_record = true;
};

} // namespace OVN::PM
