#include "engine/ab/EventList.h"

#include "engine/ab/EventStack.h"
#include "engine/ab/InterfaceBase.h"
#include "platform/AtomicRegularAllocator.h"

#include <cmath>
#include <new>

namespace OVN::AB {

void EventList::insert(uint32_t frame, const TimedEvent& event) {
    EventNode* node = new (m_pool->allocate()) EventNode;
    node->event = event;
    node->event.frame = frame;
    insertNode(node);
}

void EventList::insertTempoEvent(uint32_t frame, float tempo, uint32_t numerator, uint32_t denominator) {
    insert(frame, TimedEvent::tempoChange(frame, tempo, uint8_t(numerator), uint8_t(denominator)));
}

void EventList::insertNode(EventNode* node) {
    // Equal frames keep their order: the node goes after every node whose frame is not
    // greater. Walking from the back finds the same place in one step for events that arrive
    // in order.
    EventNode* before = m_last;
    while (before != nullptr && before->event.frame > node->event.frame)
        before = before->previous;
    node->previous = before;
    node->next = before != nullptr ? before->next : m_first;
    if (node->next != nullptr)
        node->next->previous = node;
    else
        m_last = node;
    if (before != nullptr)
        before->next = node;
    else
        m_first = node;
    ++m_count;
}

void EventList::takeStack(EventStack& stack, const InterfaceBase* owner) {
    // The stack hands its nodes newest first; relink them oldest first.
    EventNode* oldest = nullptr;
    for (EventNode* node = stack.takeAll(); node != nullptr;) {
        EventNode* older = node->stackLink;
        node->stackLink = oldest;
        oldest = node;
        node = older;
    }
    const bool scale = owner != nullptr && owner->isEventTimeScaling();
    const double ratio = scale ? owner->internalToHostRatio() : 1.0;
    while (oldest != nullptr) {
        EventNode* node = oldest;
        oldest = node->stackLink;
        node->stackLink = nullptr;
        if (scale)
            node->event.frame = uint32_t(std::trunc(double(node->event.frame) * ratio));
        insertNode(node);
    }
}

bool EventList::nextEventAt(EventNode*& cursor, uint32_t frame, TimedEvent& out, int64_t& next) const {
    next = -1;
    if (m_first == nullptr)
        return false;
    EventNode* candidate = cursor == nullptr ? m_first : cursor->next;
    if (candidate == nullptr)
        return false; // cursor stays on the last node: the walk is over
    next = candidate->event.frame;
    if (candidate->event.frame == frame) {
        cursor = candidate;
        out = candidate->event;
        return true;
    }
    return false;
}

void EventList::clear() {
    for (EventNode* node = m_first; node != nullptr;) {
        EventNode* following = node->next;
        m_pool->release(node);
        node = following;
    }
    m_first = nullptr;
    m_last = nullptr;
    m_count = 0;
}

} // namespace OVN::AB
