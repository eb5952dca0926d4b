#pragma once
// Process start steps of the settings registry: whether the process runs with administrator
// rights (then machine-wide keys are written directly, never through the elevated registry
// server), and the library's start thread. Called by the platform start and stop on the start
// thread; isProcessElevated from any thread.

namespace OVN::GP {

// Records whether the process is elevated (effective user id 0), then records the calling
// thread as the library's start thread: true when this call did so, false when a start
// thread was already recorded.
bool startComAndTestElevation();

// Drops the elevated registry server's process-wide registration and forgets the start
// thread; nothing when none is recorded.
void stopCom();

bool isProcessElevated();

} // namespace OVN::GP
