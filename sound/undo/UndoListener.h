#pragma once
// Receives the undo buffer's change notifications. Called on the thread that made the change
// (the user-interface thread, or the worker thread for the unlock after a trim step); the
// unlock notification comes after the buffer's lock has been released.

#include <cstdint>

namespace OVN::PM {

// Notification codes.
constexpr int kUndoNotifyFiled = 11305;
constexpr int kUndoNotifyRedone = 11306;
constexpr int kUndoNotifyUndone = 11307;
constexpr int kUndoNotifyExecuted = 11308;
constexpr int kUndoNotifyUnlocked = 11309;

// The record that comes with every notification; the buffer always sends it all zero.
struct UndoNotification {
    uint8_t reserved[16] = {};
};

class UndoListener {
public:
    virtual ~UndoListener() = default;
    virtual void notify(int code, const UndoNotification* payload) = 0;
};

} // namespace OVN::PM
