// The one replacement of the global allocation functions in the cores' unit-test program: the
// DSP tests' counter, built here as well.

#include "tests/dsp/support/unit/AllocationCounter.cpp"
