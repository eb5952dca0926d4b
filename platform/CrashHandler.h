#pragma once
// Records the first crash inside the plug-in's guarded dispatch (the window framework's
// message and timer dispatch run inside a CrashHandler::Guard) as a text crash record in the
// user's crash-log folder, then lets the crash go on to the host's handler or the default
// action. At the next start, install() tells the user that a record was written.
// install/uninstall run on the start-up thread; filter runs in the signal handler of the
// crashing thread and uses only what install prepared (no allocation, no formatting).

#include "sys/os/CrashSignals.h"

#include <cstdint>
#include <string>

namespace OVN::GP {

enum CrashDumpKinds : int32_t {
    kCrashDumpMini = 1, // record "<base>-mini.ovncrash"
    kCrashDumpFull = 2, // record "<base>-full.ovncrash"
};

class CrashHandler {
public:
    enum State : int32_t { kNotInstalled = 0, kArmed = 1, kFired = 2 };

    // Arms the handler. The first installation (and the first after uninstall) prepares the
    // crash-log folder "<Documents>/Orvanne/<product>/Crashlogs" (else the same under the
    // temporary folder), the record names "<local time> - <product>-mini/-full.ovncrash" and
    // the texts, takes over the crash signals and shows the notice of a record written by an
    // earlier run. A later installation only re-arms with the texts it has. Never throws;
    // false when no crash-log folder could be made (the handler then stays off).
    static bool install(const std::string& productName, int32_t dumpKinds);
    // Turns the handler off and gives the crash signals back; returns the previous state.
    static int32_t uninstall();

    // The crash hook: in the armed state, moves to fired, writes the records the dump kinds
    // ask for, leaves a notice for the next start and writes one line to the standard error
    // stream. Always returns 0: the crash goes on.
    static int32_t filter(int signalNumber, const siginfo_t* info, const void* context);
    // Writes one record (kind 1 or 2) to a path; false for other kinds or a failed write.
    static bool writeDump(const char* path, int32_t kind, int signalNumber, const siginfo_t* info);

    // The prepared values (empty before the first installation).
    static int32_t state();
    static int32_t dumpKinds();
    static std::string caption();
    static std::string crashLogFolder();
    static std::string miniDumpPath();
    static std::string fullDumpPath();

    // The text of the notice for a record at path.
    static std::string noticeText(const std::string& caption, const std::string& path);

    // Marks the calling thread as inside a guarded dispatch for the object's lifetime.
    class Guard {
    public:
        Guard() = default;

    private:
        sys::os::GuardedDispatch m_dispatch;
    };
};

// The start-up and shut-down calls of the application module.
bool installCrashHandler(const std::string& caption, int32_t flags);
void removeCrashHandler();

} // namespace OVN::GP
