#pragma once
// Thrown by the undo buffer in strict mode when a command is submitted while another command
// executes; carries the label of the command submitted out of turn. Deliberately not derived
// from std::exception: only handlers that know the undo system catch it.

#include <string>

namespace OVN::PM {

class UndoSyncError {
public:
    explicit UndoSyncError(std::string label) : m_label(std::move(label)) {}
    const std::string& label() const { return m_label; }

private:
    std::string m_label;
};

} // namespace OVN::PM
