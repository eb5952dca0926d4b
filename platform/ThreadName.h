#pragma once
// Names the calling thread so that debuggers, profilers and crash reports show it. Each
// worker thread calls it first thing on its own thread.

#include <string>

namespace OVN::GP {

// The system keeps 15 bytes of a thread name: longer names are cut there (on a UTF-8
// character boundary) rather than refused. Throws std::runtime_error only when the system
// rejects the name for another reason.
void setCurrentThreadName(std::string name);

// The full name last given to the calling thread (empty when none), for diagnostics.
const std::string& currentThreadName();

} // namespace OVN::GP
