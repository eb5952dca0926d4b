#pragma once
// The allocation counter of the DSP tests, shared: the unit program of this folder builds the
// same replacement of the global allocation functions (support/unit/AllocationCounter.cpp).
#include "tests/dsp/support/AllocationCounter.h"
