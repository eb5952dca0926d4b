#include "engine/ab/EventStack.h"

namespace OVN::AB {

namespace {

EventNode* nodeOf(uint64_t head) { return reinterpret_cast<EventNode*>(uintptr_t(head & EventStack::kAddressMask)); }

uint64_t nextHead(uint64_t head, const EventNode* node) {
    const uint64_t counter = ((head >> EventStack::kAddressBits) + 1) & 0xFFFF;
    return (counter << EventStack::kAddressBits) | (uint64_t(reinterpret_cast<uintptr_t>(node)) & EventStack::kAddressMask);
}

} // namespace

void EventStack::push(EventNode* node) {
    uint64_t head = m_head.load(std::memory_order_relaxed);
    do {
        node->stackLink = nodeOf(head);
    } while (!m_head.compare_exchange_weak(head, nextHead(head, node), std::memory_order_release,
                                           std::memory_order_relaxed));
}

EventNode* EventStack::takeAll() {
    uint64_t head = m_head.load(std::memory_order_acquire);
    while (nodeOf(head) != nullptr) {
        if (m_head.compare_exchange_weak(head, nextHead(head, nullptr), std::memory_order_acquire,
                                         std::memory_order_acquire))
            return nodeOf(head);
    }
    return nullptr;
}

} // namespace OVN::AB
