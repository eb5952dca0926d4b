#pragma once
// Scope guard of one edit: locks the subscriber's undo buffer for its lifetime and, when the
// subscriber records, groups everything submitted inside it into one history entry under its
// label. Scopes nest; only the outermost label is shown. User-interface thread.

#include <string>

namespace OVN::PM {

class UndoBuffer;
class UndoSubscriber;

class UndoTransactionScope {
public:
    // A null subscriber (or one without a buffer) locks and opens nothing.
    UndoTransactionScope(UndoSubscriber* subscriber, std::string label);
    // Closes the transaction level and unlocks. Never throws: a failure while closing is logged
    // and clears the undo history, since it can no longer be trusted.
    ~UndoTransactionScope();

    UndoTransactionScope(const UndoTransactionScope&) = delete;
    UndoTransactionScope& operator=(const UndoTransactionScope&) = delete;

private:
    UndoSubscriber* m_subscriber;
    // Taken once at construction, so the destructor does not have to ask the subscriber again.
    UndoBuffer* m_buffer;
};

} // namespace OVN::PM
