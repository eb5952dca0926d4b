#pragma once
// The incoming-event stack: any thread pushes event nodes, the audio thread takes them all at
// once. The head is one 64-bit word, the node address in the low 48 bits and a change counter in
// the high 16 bits, so that a node taken, reused and pushed again between another thread's load
// and its compare-and-swap cannot be mistaken for the same head. Lock-free on every side.

#include "engine/ab/EventNode.h"

#include <atomic>
#include <cstdint>

namespace OVN::AB {

class EventStack {
public:
    static constexpr int kAddressBits = 48;
    static constexpr uint64_t kAddressMask = (uint64_t{1} << kAddressBits) - 1;

    // Any thread.
    void push(EventNode* node);
    // Audio thread: the whole stack, newest first (linked through stackLink), or null.
    EventNode* takeAll();
    bool empty() const { return (m_head.load(std::memory_order_acquire) & kAddressMask) == 0; }
    // The change counter of the head (diagnostics and tests).
    uint16_t tag() const { return uint16_t(m_head.load(std::memory_order_acquire) >> kAddressBits); }

private:
    std::atomic<uint64_t> m_head{0};
};

} // namespace OVN::AB
