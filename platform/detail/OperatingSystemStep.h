#pragma once
// The operating-system step of the platform start: reads the kernel's version into the machine
// description and answers its major number (0 when the kernel cannot be asked). Internal; start
// thread.

#include <cstdint>

namespace OVN::GP::detail {

uint32_t runOperatingSystemStep();

} // namespace OVN::GP::detail
