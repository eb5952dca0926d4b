#include "sound/undo/UndoCommand.h"

#include <cstdio>

namespace OVN::PM {

bool UndoCommand::execute(bool, int) { return true; }

bool UndoCommand::prepare() { return true; }

bool UndoCommand::discard() { return true; }

void UndoCommand::dump(int, int indent) const { writeDumpLine(indent); }

bool UndoCommand::isMergeable() const { return false; }

bool UndoCommand::canMergeWith(const UndoCommand&) const { return false; }

int UndoCommand::mergeKind() const { return -1; }

int UndoCommand::memorySize() const { return kDefaultMemorySize; }

void UndoCommand::writeDumpLine(int indent) const
{
    std::string line(indent > 0 ? static_cast<size_t>(indent) * 2 : 0, '.');
    line += m_label.empty() ? "<unspecified>" : m_label;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace OVN::PM
