#pragma once
// Counts heap allocations made through operator new on the calling thread while an
// AllocationScope is open. The DSP unit-test program replaces the global allocation functions
// once for all its tests (support/unit/AllocationCounter.cpp); not in the sanitizer programs.

namespace vt_test {

class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

    // Allocations made by this thread since the scope opened.
    long allocations() const;
};

} // namespace vt_test
