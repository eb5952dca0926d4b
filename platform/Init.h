#pragma once
// Start and stop of the platform library. initialize and terminate run on the thread that
// starts the plug-in. The identity they record is in ApplicationIdentity.h; the language
// setting's entry point, setLanguage, is the one of Language.h.

#include "platform/ApplicationIdentity.h"

#include <cstdint>

namespace OVN::GP {

// Registers the built-in file types, starts the device-notification watcher and builds the
// volume list, then records the start thread for the settings registry. False when a step
// failed; whatever had started is stopped again. Calling it again before terminate is a fatal
// error that ends the process.
bool initialize(uint32_t applicationCode, const char* applicationName);
// Stops everything initialize started (and the settings registry); safe after a failed start
// and without any start.
void terminate();

// The kernel's major version as initialize read it; 0 before.
uint32_t operatingSystemMajorVersion();

// Stores the handle of the module that holds this library (its use count raised once; null
// when it cannot be told) and returns the output.
void*& getModuleHandle(void*& handle);

} // namespace OVN::GP
