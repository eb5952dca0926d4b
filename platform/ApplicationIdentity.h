#pragma once
// The identity the application gives the platform library when it starts it: a four-character
// application code and an application name. Set by initialize (Init.h) on the start thread,
// read from any thread; both stay as set until the process ends.

#include <cstdint>

namespace OVN::GP {

// The code given to initialize; 0x3F3F3F3F ("????") before. The first character is the most
// significant byte.
uint32_t applicationCode();
// The name given to initialize, cut to 255 bytes; "Orvanne" before. The default caption of
// message boxes.
const char* applicationName();

// initialize's part: stores the code, and the name when one is given.
void setApplicationIdentity(uint32_t code, const char* name);

} // namespace OVN::GP
