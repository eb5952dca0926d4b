#include "platform/AtomicRegularAllocator.h"

#include <cstdlib>
#include <limits>

namespace OVN::GP::Atomic {

namespace {

constexpr int kAddressBits = 48;
constexpr uint64_t kAddressMask = (uint64_t{1} << kAddressBits) - 1;
constexpr size_t kLinkHeader = 8;
constexpr size_t kAlignedHeader = 32;
// malloc aligns to at least 8, so 24 spare bytes always reach the next 32-byte boundary.
constexpr size_t kAlignmentSlack = 24;

// Reported by allocate when the pool cannot grow; the text is the one callers show.
class PoolExhausted : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

uintptr_t addressOf(uint64_t word) { return static_cast<uintptr_t>(word & kAddressMask); }
uint64_t counterOf(uint64_t word) { return word >> kAddressBits; }
uint64_t pack(uintptr_t address, uint64_t counter) {
    return (static_cast<uint64_t>(address) & kAddressMask) | ((counter & 0xFFFF) << kAddressBits);
}

// The first word of a block and of a free slot links to the next one. Another thread may
// read a slot's link while its owner writes it (a stale pop that will fail its
// compare-exchange), so the word is accessed atomically.
std::atomic_ref<uintptr_t> linkOf(uintptr_t address) {
    return std::atomic_ref<uintptr_t>(*reinterpret_cast<uintptr_t*>(address));
}

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

} // namespace

RegularAllocator::RegularAllocator(size_t elementSize, size_t initialCount, size_t growCount, int32_t flags)
    : m_flags(flags) {
    const bool aligned = (flags & kAlign32) != 0;
    m_headerSize = aligned ? kAlignedHeader : kLinkHeader;
    m_elementOffset = m_headerSize;
    size_t stride = elementSize + m_headerSize;
    if (stride < 8)
        stride = 8;
    m_stride = roundUp(stride, aligned ? 32 : 8);
    m_growCount = growCount != 0 ? growCount : initialCount;
    allocateBlock(initialCount);
}

RegularAllocator::~RegularAllocator() {
    if (!m_ownsBlocks)
        return;
    uint64_t head = m_blockList.load(std::memory_order_acquire);
    while (uintptr_t block = addressOf(head)) {
        const uintptr_t next = linkOf(block).load(std::memory_order_relaxed);
        const uint64_t newHead = pack(next, counterOf(head) + 1);
        if (m_blockList.compare_exchange_weak(head, newHead, std::memory_order_acq_rel, std::memory_order_acquire)) {
            std::free(reinterpret_cast<void*>(block));
            head = newHead;
        }
    }
}

bool RegularAllocator::allocateBlock(size_t count) {
    if (count == 0)
        return false;
    const bool aligned = (m_flags & kAlign32) != 0;
    const size_t extra = m_headerSize + (aligned ? kAlignmentSlack : 0);
    if (count > (std::numeric_limits<size_t>::max() - extra) / m_stride)
        return false;
    const size_t bytes = count * m_stride + extra;
    void* memory = std::malloc(bytes);
    if (!memory)
        return false;
    const uintptr_t block = reinterpret_cast<uintptr_t>(memory);
    // The list heads keep 48 address bits; memory beyond them cannot be listed.
    if (((block + bytes) & ~kAddressMask) != 0) {
        std::free(memory);
        return false;
    }

    uintptr_t first = block + m_headerSize;
    if (aligned)
        first = roundUp(first, 32);
    for (size_t i = 0; i + 1 < count; ++i) {
        const uintptr_t slot = first + i * m_stride;
        linkOf(slot).store(slot + m_stride, std::memory_order_relaxed);
    }
    const uintptr_t last = first + (count - 1) * m_stride;

    uint64_t head = m_blockList.load(std::memory_order_relaxed);
    do {
        linkOf(block).store(addressOf(head), std::memory_order_relaxed);
    } while (!m_blockList.compare_exchange_weak(head, pack(block, counterOf(head) + 1), std::memory_order_release,
                                                std::memory_order_relaxed));

    head = m_freeList.load(std::memory_order_relaxed);
    do {
        linkOf(last).store(addressOf(head), std::memory_order_relaxed);
    } while (!m_freeList.compare_exchange_weak(head, pack(first, counterOf(head) + 1), std::memory_order_release,
                                               std::memory_order_relaxed));
    return true;
}

void* RegularAllocator::allocate() {
    uint64_t head = m_freeList.load(std::memory_order_acquire);
    for (;;) {
        const uintptr_t slot = addressOf(head);
        if (slot == 0) {
            if (!allocateBlock(m_growCount))
                throw PoolExhausted();
            head = m_freeList.load(std::memory_order_acquire);
            continue;
        }
        const uintptr_t next = linkOf(slot).load(std::memory_order_relaxed);
        if (m_freeList.compare_exchange_weak(head, pack(next, counterOf(head) + 1), std::memory_order_acquire,
                                             std::memory_order_acquire))
            return reinterpret_cast<void*>(slot + m_elementOffset);
    }
}

void* RegularAllocator::tryAllocate() {
    uint64_t head = m_freeList.load(std::memory_order_acquire);
    for (;;) {
        const uintptr_t slot = addressOf(head);
        if (slot == 0)
            return nullptr;
        const uintptr_t next = linkOf(slot).load(std::memory_order_relaxed);
        if (m_freeList.compare_exchange_weak(head, pack(next, counterOf(head) + 1), std::memory_order_acquire,
                                             std::memory_order_acquire))
            return reinterpret_cast<void*>(slot + m_elementOffset);
    }
}

void RegularAllocator::release(void* object) {
    const uintptr_t slot = reinterpret_cast<uintptr_t>(object) - m_elementOffset;
    uint64_t head = m_freeList.load(std::memory_order_relaxed);
    do {
        linkOf(slot).store(addressOf(head), std::memory_order_relaxed);
    } while (!m_freeList.compare_exchange_weak(head, pack(slot, counterOf(head) + 1), std::memory_order_release,
                                               std::memory_order_relaxed));
}

size_t RegularAllocator::blockCount() const {
    size_t count = 0;
    for (uintptr_t block = addressOf(m_blockList.load(std::memory_order_acquire)); block != 0;
         block = linkOf(block).load(std::memory_order_relaxed))
        ++count;
    return count;
}

} // namespace OVN::GP::Atomic
