// The components unit-test program replaces the global allocation functions with the DSP
// tests' counting ones (once for the whole program).
#include "tests/dsp/support/unit/AllocationCounter.cpp"
