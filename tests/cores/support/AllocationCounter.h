#pragma once
// The cores' unit-test program counts audio-thread allocations with the DSP tests' counter
// (support/unit/AllocationCounter.cpp builds it into this program).

#include "tests/dsp/support/AllocationCounter.h"
