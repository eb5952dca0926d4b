#pragma once
// Counters of what real-time code must never do: heap calls (the C allocation functions, which
// every operator new and libraries such as the FFT library end in, and free) and blocking
// mutex locks. A unit-test program that links this piece (tests/CMakeLists.txt:
// vt_use_realtime_counters) interposes those functions once for all its tests; they count
// only on a thread inside a RealtimeScope. Not for the sanitizer programs, whose runtimes
// own malloc.

#include <cstdint>

namespace vt_test {

class RealtimeScope {
public:
    RealtimeScope();
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;

    // Allocations (malloc family) made by this thread since the scope opened.
    long allocations() const;
};

// Totals over every thread while inside a scope: allocations plus frees, and locks.
uint64_t heapCallsTotal();
uint64_t blockingLocksTotal();

} // namespace vt_test
