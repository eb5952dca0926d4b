#include "sound/undo/UndoSubscriber.h"

#include "sound/undo/UndoBuffer.h"
#include "sound/undo/UndoCommand.h"

#include <stdexcept>

namespace OVN::PM {

bool UndoSubscriber::executeCommand(std::unique_ptr<UndoCommand> command)
{
    UndoBuffer* buffer = undoBuffer();
    if (buffer == nullptr)
        throw std::logic_error("undo subscriber without an undo buffer");
    command->m_subscriber = this;
    return buffer->submitCommand(std::move(command), m_record);
}

} // namespace OVN::PM
