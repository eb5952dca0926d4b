#pragma once
// A pool of fixed-size elements kept in chunks, each with its own free-slot list and use
// count; a chunk that empties goes back to the heap (except the first). Not thread-safe: the
// process-wide instance is used by any thread, but only under its mutex.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace OVN::GP {

namespace DETAIL {

// The chunk bookkeeping; the derived pool decides where chunk memory comes from.
class RegularAllocatorBase {
public:
    RegularAllocatorBase(const RegularAllocatorBase&) = delete;
    RegularAllocatorBase& operator=(const RegularAllocatorBase&) = delete;

    // An element of the object size given at construction; throws std::bad_alloc when no
    // chunk can be had.
    void* allocate();
    // Null is ignored. The element must come from this pool.
    void release(void* element);

    size_t elementSize() const { return m_elementSize; }
    size_t bytesHeld() const { return m_bytesHeld; }
    size_t nextChunkCapacity() const { return m_nextChunkCapacity; }
    size_t chunkCount() const;

protected:
    RegularAllocatorBase(size_t objectSize, size_t baseChunkCapacity);
    virtual ~RegularAllocatorBase() = default;

    virtual void* allocateRaw(size_t bytes) = 0;
    virtual void releaseRaw(void* memory) = 0;
    // Gives every chunk back; the most derived destructor calls it while releaseRaw is still its own.
    void releaseAllChunks();

private:
    struct Chunk;
    Chunk* newChunk(size_t capacity);
    void linkFree(Chunk* chunk);
    void unlinkFree(Chunk* chunk);

    size_t m_elementSize;
    size_t m_nextChunkCapacity;
    size_t m_baseChunkCapacity;
    size_t m_bytesHeld = 0;
    size_t m_chunkOverhead;
    size_t m_headerOffset;
    Chunk* m_firstChunk = nullptr;
    Chunk* m_lastChunk = nullptr;
    Chunk* m_firstFree = nullptr;
    Chunk* m_lastFree = nullptr;
};

} // namespace DETAIL

namespace DA {

class RegularAllocator : public DETAIL::RegularAllocatorBase {
public:
    RegularAllocator(size_t objectSize, size_t baseChunkCapacity);
    ~RegularAllocator() override;

    std::mutex& mutex() { return m_mutex; }

protected:
    void* allocateRaw(size_t bytes) override;
    void releaseRaw(void* memory) override;

private:
    std::mutex m_mutex;
};

} // namespace DA

// The process-wide pool of small nodes (up to kGlobalPoolObjectSize bytes), used under its mutex.
constexpr size_t kGlobalPoolObjectSize = 64;
void* allocateFromGlobalPool();
// Throws std::system_error when the mutex cannot be locked.
void releaseToGlobalPool(void* element);

} // namespace OVN::GP
