#pragma once
// Undo subscriber of every rack database that submits undoable commands: all subscribers of one
// plug-in instance share the undo buffer owned by the root database, and each command runs
// under the locks its lock kind asks for (undo-buffer mutex before the rack's document lock).
// User-interface thread; the audio thread takes neither lock.

#include "sound/undo/UndoSubscriber.h"

#include <memory>
#include <string>

namespace OVN::PM {
class UndoBuffer;
class UndoCommand;
}

namespace OVN::VLTR::DB {

class Database;

class BlockingUndoSubscriber : public OVN::PM::UndoSubscriber {
public:
    // Lock kinds (the lockKind of executeCommand):
    //   0 and 3: shared document lock; 1 and 5: undo-buffer mutex, then exclusive document
    //   lock; 2: undo-buffer mutex only; 4: undo-buffer mutex, then shared document lock;
    //   6 and above: nothing.
    static constexpr int kLockNone = 6;

    // Texts of the undo-system error message.
    static constexpr const char* kSupportAddress = "https://support.orvanne.example/vellatone";
    static constexpr const char* kErrorTitle = "Error";

    BlockingUndoSubscriber() = default;
    ~BlockingUndoSubscriber() override = default;

    // The root database's buffer; null without root.
    OVN::PM::UndoBuffer* undoBuffer() override;
    // The root database this subscriber belongs to; null until linked.
    virtual Database* rootDatabase() = 0;

    // Submits the command under the locks of the kind. An undo-system failure is reported to
    // the user and clears the history; other exceptions pass on. The locks are released on
    // every way out. The command belongs to the undo buffer from here on.
    void executeCommand(std::unique_ptr<OVN::PM::UndoCommand> command, int lockKind);
    // Shows the undo-system error message for the command label.
    void reportUndoError(const std::string& commandLabel);

    // The message reportUndoError shows.
    static std::string undoErrorMessage(const std::string& commandLabel);
};

} // namespace OVN::VLTR::DB
