#pragma once
// The high-resolution counter for processing-time measurement and start-up timing: a monotonic
// count of 100-nanosecond ticks (a 10 MHz counter), free of wall-clock jumps. Any thread; no
// locks.

#include <cstdint>

namespace OVN::GP {

int64_t performanceCounter();
// Counts per second (10,000,000).
int64_t performanceFrequency();
// (end - start) * 1000 / frequency in unsigned 64-bit arithmetic, truncated.
uint64_t elapsedMilliseconds(int64_t start, int64_t end);
// (end - start) reduced to 32 bits, wrapping.
uint32_t counterDifference(int64_t start, int64_t end);

} // namespace OVN::GP
