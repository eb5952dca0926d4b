// One replacement of the global allocation functions for this folder's unit program.
#include "tests/dsp/support/unit/AllocationCounter.cpp"
