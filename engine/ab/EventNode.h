#pragma once
// One 64-byte pool element that carries a timed event: first on the incoming stack (another
// thread to the audio thread), then in the block's sorted list (audio thread only).

#include "engine/ab/TimedEvent.h"

namespace OVN::AB {

struct EventNode {
    TimedEvent event;
    EventNode* stackLink = nullptr; // next older node while on the incoming stack
    EventNode* previous = nullptr;  // neighbours in the sorted list
    EventNode* next = nullptr;
};

static_assert(sizeof(EventNode) == 64);

} // namespace OVN::AB
