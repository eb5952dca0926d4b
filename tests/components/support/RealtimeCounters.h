#pragma once
// The engine tests' counters of heap calls and blocking locks, offered to this folder's unit
// tests under the same include name.

#include "tests/engine/support/RealtimeCounters.h"
