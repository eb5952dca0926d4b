#pragma once
// The crash signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), caught on an alternate stack.
// Only inside a guarded dispatch does the installed callback run; then, and everywhere else,
// the signal goes on to the handler that was there before (a host's) or, when there was none,
// ends the process with the default action. Install and remove on the start-up thread.
// The callback runs inside the signal handler: it and the write functions below use
// async-signal-safe calls only.

#include <signal.h>

namespace sys::os {

using CrashCallback = void (*)(int signalNumber, const siginfo_t* info, const void* context);

// Takes over the crash signals (remembering their previous handlers), gives the calling
// thread an alternate stack and resolves the unwinder once, so that a crash never has to load
// a library. A second call only replaces the callback. False when a signal cannot be taken.
bool installCrashSignals(CrashCallback callback);
// Gives each signal back to its previous handler, unless someone replaced ours meanwhile.
void removeCrashSignals();
bool crashSignalsInstalled();

// Marks the calling thread as running a guarded dispatch for the object's lifetime (nests)
// and gives the thread an alternate stack, so that even a stack overflow reaches the handler.
class GuardedDispatch {
public:
    GuardedDispatch();
    ~GuardedDispatch();
    GuardedDispatch(const GuardedDispatch&) = delete;
    GuardedDispatch& operator=(const GuardedDispatch&) = delete;
};
bool inGuardedDispatch();

// Async-signal-safe writers.
// A text crash record: title line, signal, fault address, process and thread, the backtrace of
// the calling thread and the memory map. The file is created or replaced. False when the file
// cannot be created or fully written.
bool writeCrashRecord(const char* path, const char* title, int signalNumber, const siginfo_t* info);
// Creates or replaces a small file holding text.
bool replaceFileWith(const char* path, const char* text);
void writeStandardError(const char* text);
// "SIGSEGV" and the like; "signal" for others.
const char* crashSignalName(int signalNumber);

} // namespace sys::os
