#pragma once
// What a tree write carries through its recursion: the depth of open records and two optional
// observers. Lives for one write; the writer's thread.

#include <cstdint>

namespace OVN::SOUND {

class ItemVisitor;

class WriteContext {
public:
    uint32_t depth = 0;
    ItemVisitor* firstObserver = nullptr;
    ItemVisitor* secondObserver = nullptr;
};

} // namespace OVN::SOUND
