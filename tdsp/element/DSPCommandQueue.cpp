#include "tdsp/element/DSPCommandQueue.h"

#include <memory>

namespace DSP {

// One ring of the chain. The front index is written only by the consumer, the tail index only by
// the producer; each side caches the other's index on its own line to touch the shared one
// rarely. A ring of N slots holds N - 1 commands.
struct alignas(64) DSPCommandQueue::Block {
    explicit Block(std::size_t slots)
        : mask(slots - 1)
        , data(new DSPCommand*[slots])
    {
    }

    alignas(64) std::atomic<std::size_t> front{0};
    std::size_t localTail = 0; // consumer's copy of tail

    alignas(64) std::atomic<std::size_t> tail{0};
    std::size_t localFront = 0; // producer's copy of front

    alignas(64) std::atomic<Block*> next{nullptr};
    const std::size_t mask;
    std::unique_ptr<DSPCommand*[]> data;
};

DSPCommandQueue::DSPCommandQueue()
{
    auto* first = new Block(kBlockSlots);
    first->next.store(first, std::memory_order_relaxed);
    m_frontBlock.store(first, std::memory_order_relaxed);
    m_tailBlock.store(first, std::memory_order_relaxed);
}

DSPCommandQueue::~DSPCommandQueue()
{
    Block* first = m_frontBlock.load(std::memory_order_relaxed);
    Block* block = first;
    do {
        Block* next = block->next.load(std::memory_order_relaxed);
        delete block;
        block = next;
    } while (block != first);
}

void DSPCommandQueue::push(DSPCommand* command) { pushInto(command, true); }

bool DSPCommandQueue::tryPushWithoutAllocating(DSPCommand* command) { return pushInto(command, false); }

bool DSPCommandQueue::canPushWithoutAllocating() const
{
    Block* tailBlock = m_tailBlock.load(std::memory_order_relaxed);
    const std::size_t tail = tailBlock->tail.load(std::memory_order_relaxed);
    const std::size_t nextTail = (tail + 1) & tailBlock->mask;
    if (nextTail != tailBlock->front.load(std::memory_order_acquire))
        return true;
    // The ring after this one is free once the consumer has left it.
    return tailBlock->next.load(std::memory_order_relaxed) != m_frontBlock.load(std::memory_order_acquire);
}

bool DSPCommandQueue::pushInto(DSPCommand* command, bool mayAllocate)
{
    Block* tailBlock = m_tailBlock.load(std::memory_order_relaxed);
    const std::size_t tail = tailBlock->tail.load(std::memory_order_relaxed);
    const std::size_t nextTail = (tail + 1) & tailBlock->mask;
    if (nextTail != tailBlock->localFront
        || nextTail != (tailBlock->localFront = tailBlock->front.load(std::memory_order_acquire))) {
        tailBlock->data[tail] = command;
        tailBlock->tail.store(nextTail, std::memory_order_release);
        return true;
    }
    // This ring is full. The next ring in the chain is empty once the consumer has moved past
    // it (the consumer only leaves a ring when it is drained).
    Block* next = tailBlock->next.load(std::memory_order_relaxed);
    if (next != m_frontBlock.load(std::memory_order_acquire)) {
        const std::size_t nextBlockTail = next->tail.load(std::memory_order_relaxed);
        next->localFront = next->front.load(std::memory_order_acquire);
        next->data[nextBlockTail] = command;
        next->tail.store((nextBlockTail + 1) & next->mask, std::memory_order_release);
        m_tailBlock.store(next, std::memory_order_release);
        return true;
    }
    if (!mayAllocate)
        return false;
    auto* added = new Block(kBlockSlots);
    added->data[0] = command;
    added->tail.store(1, std::memory_order_relaxed);
    added->next.store(next, std::memory_order_relaxed);
    tailBlock->next.store(added, std::memory_order_release);
    m_tailBlock.store(added, std::memory_order_release);
    ++m_blockCount;
    return true;
}

bool DSPCommandQueue::pop(DSPCommand*& command)
{
    Block* frontBlock = m_frontBlock.load(std::memory_order_relaxed);
    std::size_t front = frontBlock->front.load(std::memory_order_relaxed);
    if (front != frontBlock->localTail
        || front != (frontBlock->localTail = frontBlock->tail.load(std::memory_order_acquire))) {
        command = frontBlock->data[front];
        frontBlock->front.store((front + 1) & frontBlock->mask, std::memory_order_release);
        return true;
    }
    if (frontBlock == m_tailBlock.load(std::memory_order_acquire))
        return false;
    // The producer has moved on to a later ring. It may have filled this one further before it
    // did, so look again before leaving.
    frontBlock->localTail = frontBlock->tail.load(std::memory_order_acquire);
    front = frontBlock->front.load(std::memory_order_relaxed);
    if (front != frontBlock->localTail) {
        command = frontBlock->data[front];
        frontBlock->front.store((front + 1) & frontBlock->mask, std::memory_order_release);
        return true;
    }
    Block* next = frontBlock->next.load(std::memory_order_acquire);
    const std::size_t nextFront = next->front.load(std::memory_order_relaxed);
    next->localTail = next->tail.load(std::memory_order_acquire);
    command = next->data[nextFront];
    next->front.store((nextFront + 1) & next->mask, std::memory_order_release);
    m_frontBlock.store(next, std::memory_order_release);
    return true;
}

} // namespace DSP
