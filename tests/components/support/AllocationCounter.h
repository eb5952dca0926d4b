#pragma once
// The components unit-test program counts allocations with the DSP tests' counter.
#include "tests/dsp/support/AllocationCounter.h"
