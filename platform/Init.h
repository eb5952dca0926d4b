#pragma once
// Start and stop of the platform library, and the identity the application gives it: a
// four-character application code and an application name. initialize and terminate run on the
// thread that starts the plug-in; the identity may be read from any thread once set.

#include <cstdint>

namespace OVN::GP {

// The code given to initialize; 0x3F3F3F3F ("????") before. The first character is the most
// significant byte.
uint32_t applicationCode();
// The name given to initialize (at most 255 bytes); "Orvanne" before.
const char* applicationName();

} // namespace OVN::GP
