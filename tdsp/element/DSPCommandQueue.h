#pragma once
// A single-producer single-consumer lock-free FIFO of command pointers: a circular chain of
// rings of 1024 slots. The control side pushes with the allocating push, which links another
// ring when the chain is full; the audio side pushes with the non-allocating push, which fails
// instead. Pop never blocks. One thread produces and one consumes at any time; a hand-over of
// either role between threads goes through a lock (the host lock).

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace DSP {

class DSPCommand;

class alignas(64) DSPCommandQueue {
public:
    static constexpr std::size_t kBlockSlots = 1024;

    DSPCommandQueue();
    // Frees the rings, not the commands still in them.
    ~DSPCommandQueue();
    DSPCommandQueue(const DSPCommandQueue&) = delete;
    DSPCommandQueue& operator=(const DSPCommandQueue&) = delete;

    // Producer. Throws std::bad_alloc when a new ring cannot be made.
    void push(DSPCommand* command);
    // Producer; false when the chain is full.
    bool tryPushWithoutAllocating(DSPCommand* command);
    // Producer: whether tryPushWithoutAllocating would succeed now.
    bool canPushWithoutAllocating() const;
    // Consumer; false when empty.
    bool pop(DSPCommand*& command);

    std::size_t blockCount() const { return m_blockCount; }

private:
    struct Block;
    bool pushInto(DSPCommand* command, bool mayAllocate);

    // Consumer's line.
    alignas(64) std::atomic<Block*> m_frontBlock;
    // Producer's line.
    alignas(64) std::atomic<Block*> m_tailBlock;
    std::size_t m_blockCount = 1;
};

} // namespace DSP
