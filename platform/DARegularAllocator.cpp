#include "platform/DARegularAllocator.h"

#include <limits>
#include <new>

namespace OVN::GP {

namespace DETAIL {

namespace {

// Element slots and chunk headers keep the alignment of any fundamental type.
constexpr size_t kSlotAlignment = alignof(std::max_align_t);
// Each new chunk doubles the last one's capacity up to this many base capacities.
constexpr size_t kMaxGrowthFactor = 64;

size_t roundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

} // namespace

struct RegularAllocatorBase::Chunk {
    Chunk* previous;
    Chunk* next;
    Chunk* previousFree;
    Chunk* nextFree;
    void* freeHead;
    size_t used;
    size_t capacity;
};

RegularAllocatorBase::RegularAllocatorBase(size_t objectSize, size_t baseChunkCapacity)
    : m_nextChunkCapacity(baseChunkCapacity != 0 ? baseChunkCapacity : 1),
      m_baseChunkCapacity(m_nextChunkCapacity),
      m_chunkOverhead(roundUp(sizeof(Chunk), kSlotAlignment)),
      m_headerOffset(roundUp(sizeof(void*), kSlotAlignment)) {
    // A free slot holds its link in the first word, so even an empty object needs one.
    m_elementSize = m_headerOffset + roundUp(objectSize != 0 ? objectSize : 1, kSlotAlignment);
}

RegularAllocatorBase::Chunk* RegularAllocatorBase::newChunk(size_t capacity) {
    if (capacity > (std::numeric_limits<size_t>::max() - m_chunkOverhead) / m_elementSize)
        throw std::bad_alloc();
    const size_t bytes = capacity * m_elementSize + m_chunkOverhead;
    auto* chunk = new (allocateRaw(bytes)) Chunk{m_lastChunk, nullptr, nullptr, nullptr, nullptr, 0, capacity};
    // Thread the slots in address order, so the first allocations are adjacent.
    char* slots = reinterpret_cast<char*>(chunk) + m_chunkOverhead;
    chunk->freeHead = slots;
    for (size_t i = 0; i < capacity; ++i) {
        void* next = i + 1 < capacity ? slots + (i + 1) * m_elementSize : nullptr;
        *reinterpret_cast<void**>(slots + i * m_elementSize) = next;
    }
    if (m_lastChunk)
        m_lastChunk->next = chunk;
    else
        m_firstChunk = chunk;
    m_lastChunk = chunk;
    m_bytesHeld += bytes;
    return chunk;
}

void RegularAllocatorBase::linkFree(Chunk* chunk) {
    chunk->nextFree = nullptr;
    chunk->previousFree = m_lastFree;
    if (m_lastFree)
        m_lastFree->nextFree = chunk;
    else
        m_firstFree = chunk;
    m_lastFree = chunk;
}

void RegularAllocatorBase::unlinkFree(Chunk* chunk) {
    (chunk->previousFree ? chunk->previousFree->nextFree : m_firstFree) = chunk->nextFree;
    (chunk->nextFree ? chunk->nextFree->previousFree : m_lastFree) = chunk->previousFree;
    chunk->previousFree = chunk->nextFree = nullptr;
}

void* RegularAllocatorBase::allocate() {
    Chunk* chunk = m_firstFree;
    if (!chunk) {
        chunk = newChunk(m_nextChunkCapacity);
        if (m_nextChunkCapacity / m_baseChunkCapacity < kMaxGrowthFactor)
            m_nextChunkCapacity *= 2;
        linkFree(chunk);
    }
    char* slot = static_cast<char*>(chunk->freeHead);
    chunk->freeHead = *reinterpret_cast<void**>(slot);
    *reinterpret_cast<Chunk**>(slot) = chunk;
    if (++chunk->used >= chunk->capacity)
        unlinkFree(chunk);
    return slot + m_headerOffset;
}

void RegularAllocatorBase::release(void* element) {
    if (!element)
        return;
    char* slot = static_cast<char*>(element) - m_headerOffset;
    Chunk* chunk = *reinterpret_cast<Chunk**>(slot);
    *reinterpret_cast<void**>(slot) = chunk->freeHead;
    chunk->freeHead = slot;
    if (chunk->used >= chunk->capacity)
        linkFree(chunk);
    if (--chunk->used != 0 || chunk == m_firstChunk)
        return;

    m_bytesHeld -= chunk->capacity * m_elementSize + m_chunkOverhead;
    if (chunk->capacity >= m_baseChunkCapacity)
        m_nextChunkCapacity = m_baseChunkCapacity;
    unlinkFree(chunk);
    (chunk->previous ? chunk->previous->next : m_firstChunk) = chunk->next;
    (chunk->next ? chunk->next->previous : m_lastChunk) = chunk->previous;
    releaseRaw(chunk);
}

size_t RegularAllocatorBase::chunkCount() const {
    size_t count = 0;
    for (Chunk* chunk = m_firstChunk; chunk; chunk = chunk->next)
        ++count;
    return count;
}

void RegularAllocatorBase::releaseAllChunks() {
    while (Chunk* chunk = m_firstChunk) {
        m_firstChunk = chunk->next;
        releaseRaw(chunk);
    }
    m_lastChunk = m_firstFree = m_lastFree = nullptr;
    m_bytesHeld = 0;
    m_nextChunkCapacity = m_baseChunkCapacity;
}

} // namespace DETAIL

namespace DA {

RegularAllocator::RegularAllocator(size_t objectSize, size_t baseChunkCapacity)
    : RegularAllocatorBase(objectSize, baseChunkCapacity) {}

RegularAllocator::~RegularAllocator() { releaseAllChunks(); }

void* RegularAllocator::allocateRaw(size_t bytes) { return ::operator new(bytes); }

void RegularAllocator::releaseRaw(void* memory) {
    if (memory)
        ::operator delete(memory);
}

} // namespace DA

namespace {

constexpr size_t kGlobalPoolChunkCapacity = 256;

DA::RegularAllocator& globalPool() {
    // Made on first use and destroyed at exit, after every static that was made before it
    // and might still give nodes back.
    static DA::RegularAllocator pool(kGlobalPoolObjectSize, kGlobalPoolChunkCapacity);
    return pool;
}

} // namespace

void* allocateFromGlobalPool() {
    DA::RegularAllocator& pool = globalPool();
    std::lock_guard lock(pool.mutex());
    return pool.allocate();
}

void releaseToGlobalPool(void* element) {
    DA::RegularAllocator& pool = globalPool();
    std::lock_guard lock(pool.mutex());
    pool.release(element);
}

} // namespace OVN::GP
