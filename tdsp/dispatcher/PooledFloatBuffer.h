#pragma once
// A temporary array for one processing call, taken from the host's scratch pool (or the general
// heap without a pool) and given back when it goes out of scope, so scratch is released in
// reverse order of allocation. Used on the audio thread.

#include "tdsp/dispatcher/ProcessingMemoryPool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace DSP {

// Elements of sizeof(T) bytes: the block is count × size + size bytes so that the data can be
// moved up to the next multiple of the element size inside it.
template <typename T>
class PooledBuffer {
public:
    PooledBuffer(ProcessingMemoryPool* pool, std::uint32_t count)
        : m_pool(pool)
        , m_count(count)
    {
        if (count == 0)
            return;
        const std::uint32_t bytes = byteSize();
        m_raw = pool ? pool->AllocateMemory(bytes) : std::malloc(bytes);
        if (m_raw == nullptr)
            throw std::bad_alloc();
        const auto address = reinterpret_cast<std::uintptr_t>(m_raw);
        const std::uintptr_t misalignment = address % sizeof(T);
        std::uintptr_t start = address;
        if (misalignment != 0 && bytes - (sizeof(T) - misalignment) >= std::uintptr_t{count} * sizeof(T))
            start = address + (sizeof(T) - misalignment);
        m_data = reinterpret_cast<T*>(start);
    }

    ~PooledBuffer()
    {
        if (m_raw == nullptr)
            return;
        if (m_pool)
            m_pool->FreeMemory(m_raw, byteSize());
        else
            std::free(m_raw);
    }

    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;

    T* data() const { return m_data; }
    std::uint32_t count() const { return m_count; }

private:
    std::uint32_t byteSize() const
    {
        return m_count == 0 ? 0 : m_count * static_cast<std::uint32_t>(sizeof(T)) + static_cast<std::uint32_t>(sizeof(T));
    }

    ProcessingMemoryPool* m_pool;
    void* m_raw = nullptr;
    T* m_data = nullptr;
    std::uint32_t m_count;
};

using PooledFloatBuffer = PooledBuffer<float>;
// The per-call lists of channel pointers (8-byte elements).
using PooledPointerBuffer = PooledBuffer<float*>;

} // namespace DSP
