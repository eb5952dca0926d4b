#pragma once
// The timed events of one host block, sorted by frame (events of equal frame in the order they
// were added), in nodes drawn from the interface's lock-free pool. Filled, walked and emptied on
// the audio thread; no allocation while the pool has nodes.

#include "engine/ab/EventNode.h"

#include <cstdint>

namespace OVN::GP::Atomic {
class RegularAllocator;
}

namespace OVN::AB {

class EventStack;
class InterfaceBase;

class EventList {
public:
    explicit EventList(GP::Atomic::RegularAllocator& pool) : m_pool(&pool) {}
    // Gives every node back to the pool.
    ~EventList() { clear(); }

    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Copies the event into a pool node at `frame`, after every node of equal or smaller frame.
    // Throws std::bad_alloc ("bad allocation") when the pool can neither give nor grow.
    void insert(uint32_t frame, const TimedEvent& event);
    void insertTempoEvent(uint32_t frame, float tempo, uint32_t numerator, uint32_t denominator);
    // Moves everything pushed onto the stack into the list in push order. With an owner whose
    // event-time scaling is on, frames given in host frames become internal frames.
    void takeStack(EventStack& stack, const InterfaceBase* owner);

    // The instrument's walk. True: `out` is an event at exactly `frame`, to be handled now.
    // False: `next` is the frame of the next event (where to split the block), or -1 for none.
    // A null cursor starts at the first node.
    bool nextEventAt(EventNode*& cursor, uint32_t frame, TimedEvent& out, int64_t& next) const;

    // Every node back to the pool; the caller resets its read cursor.
    void clear();

    const EventNode* first() const { return m_first; }
    const EventNode* last() const { return m_last; }
    int32_t count() const { return m_count; }
    bool empty() const { return m_first == nullptr; }

private:
    void insertNode(EventNode* node);

    GP::Atomic::RegularAllocator* m_pool;
    EventNode* m_first = nullptr;
    EventNode* m_last = nullptr;
    int32_t m_count = 0;
};

} // namespace OVN::AB
