#pragma once
// Test-only counters of heap allocations made through operator new. The piece replaces the
// global allocation functions of the test program that links it (tests/CMakeLists.txt:
// vt_use_allocation_counter), so a program links it once and defines no operator new of its
// own. It forwards to the C allocator, which the sanitizer runtimes own, so the fuzz
// programs built with AddressSanitizer use it too. Scopes run on any thread.

#include <cstddef>

namespace vt_test {

// Counts the allocations made by the calling thread while the scope is open.
class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    // Allocations made by this thread since the scope opened.
    long allocations() const;
};

// The largest single allocation on any thread while the watch is open: shows that a damaged
// length read from outside never turns into an allocation of its own size. One watch at a
// time.
class LargestAllocationWatch {
public:
    LargestAllocationWatch();
    ~LargestAllocationWatch();
    LargestAllocationWatch(const LargestAllocationWatch&) = delete;
    LargestAllocationWatch& operator=(const LargestAllocationWatch&) = delete;

    std::size_t largest() const;
};

} // namespace vt_test
