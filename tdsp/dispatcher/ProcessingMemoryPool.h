#pragma once
// Scratch memory for one processing call, handed out and given back in reverse order of
// allocation. Used on the thread that processes audio; not synchronised.

#include <cstdint>

namespace DSP {

class ProcessingMemoryPool {
public:
    virtual ~ProcessingMemoryPool() = default;
    // Grows the scratch area so that later requests up to this many bytes in total are served
    // from it.
    virtual void ReserveMemory(std::uint32_t bytes) = 0;
    // Never null unless the general heap fails.
    virtual void* AllocateMemory(std::uint32_t bytes) = 0;
    // Gives back a block with the size that was asked for, in reverse order of allocation.
    virtual void FreeMemory(void* block, std::uint32_t bytes) = 0;
    virtual std::uint32_t GetUsedMemory() = 0;
};

} // namespace DSP
