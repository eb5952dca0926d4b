#pragma once
// A pool of fixed-size elements whose allocate and release take no lock, so the audio thread
// may return elements while another thread takes them. Any thread may call allocate and
// release; construction and destruction happen on the owner's thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace OVN::GP::Atomic {

class RegularAllocator {
public:
    // Flag bit: slots (and the objects in them) aligned to 32 bytes.
    static constexpr int32_t kAlign32 = 4;

    // Takes the first block of initialCount elements at once; growCount 0 grows by initialCount.
    RegularAllocator(size_t elementSize, size_t initialCount, size_t growCount = 0, int32_t flags = 0);
    virtual ~RegularAllocator();

    RegularAllocator(const RegularAllocator&) = delete;
    RegularAllocator& operator=(const RegularAllocator&) = delete;

    // Adds a block of count slots to the free list; false when the heap refuses it.
    bool allocateBlock(size_t count);
    // Throws std::bad_alloc ("bad allocation") when the free list is empty and no block can be added.
    void* allocate();
    // Takes a free slot without ever growing the pool: null when none is free. For callers
    // that must not allocate (the audio thread).
    void* tryAllocate();
    void release(void* object);

    size_t stride() const { return m_stride; }
    size_t growCount() const { return m_growCount; }
    size_t elementOffset() const { return m_elementOffset; }
    // Blocks taken from the heap so far (for diagnostics).
    size_t blockCount() const;

private:
    size_t m_stride;
    size_t m_growCount;
    int32_t m_flags;
    size_t m_headerSize;
    size_t m_elementOffset;
    bool m_ownsBlocks = true;
    // Both list heads pack a 48-bit address with a 16-bit change counter in the top bits, so a
    // compare-exchange fails when the same address came back in between (ABA).
    std::atomic<uint64_t> m_blockList{0};
    std::atomic<uint64_t> m_freeList{0};
};

} // namespace OVN::GP::Atomic
