// The engine tests' interposed allocation and lock functions, built once more into this
// folder's unit-test program (the one definition of them there).
#include "tests/engine/support/unit/RealtimeCounters.cpp"
