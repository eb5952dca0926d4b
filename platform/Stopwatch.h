#pragma once
// Two readings of the performance counter (Timing.h), taken at the start and the stop of what is
// measured. Used by one thread at a time.

#include <cstdint>

namespace OVN::GP {

class Stopwatch {
public:
    // Each stores the current counter value and returns it.
    int64_t start();
    int64_t stop();

    int64_t startTicks = 0;
    int64_t stopTicks = 0;
};

} // namespace OVN::GP
