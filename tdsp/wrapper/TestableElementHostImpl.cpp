#include "tdsp/wrapper/TestableElementHostImpl.h"

#include "tdsp/util/FFTPool.h"
#include "tdsp/util/NamedLock.h"

#include <algorithm>

namespace TestableDSPElementWrapper {

TestableElementHostImpl::TestableElementHostImpl()
    : m_lock(std::make_unique<Util::NamedLock>("ElementHostImpl"))
    , m_arena{"PluginMemoryPool", {}, 0}
    , m_fftPool(std::make_unique<Util::FFTPool>("PluginFFTPool"))
{
}

TestableElementHostImpl::~TestableElementHostImpl() = default;

void TestableElementHostImpl::ReserveMemory(std::uint32_t bytes)
{
    auto& buffer = m_arena.buffer;
    if (bytes <= buffer.size())
        return; // the arena never shrinks
    // Growing moves the buffer; blocks still out would be left pointing into freed memory, so
    // the arena keeps its size until they are back and the overflow goes to the general heap.
    if (m_arena.used != 0)
        return;
    if (bytes > buffer.capacity())
        buffer.reserve(std::max<std::size_t>(bytes, buffer.capacity() + buffer.capacity() / 2));
    buffer.resize(bytes, 0);
}

void* TestableElementHostImpl::AllocateMemory(std::uint32_t bytes)
{
    if (std::uint64_t{m_arena.used} + bytes > m_arena.buffer.size())
        return new std::uint8_t[bytes];
    void* block = m_arena.buffer.data() + m_arena.used;
    m_arena.used += bytes;
    return block;
}

void TestableElementHostImpl::FreeMemory(void* block, std::uint32_t bytes)
{
    auto* address = static_cast<std::uint8_t*>(block);
    const std::uint8_t* start = m_arena.buffer.data();
    if (start != nullptr && address >= start && address < start + m_arena.buffer.size()) {
        // Counts bytes only: blocks come back in reverse order of allocation.
        if (bytes <= m_arena.used)
            m_arena.used -= bytes;
        return;
    }
    delete[] address;
}

std::uint32_t TestableElementHostImpl::GetUsedMemory() { return m_arena.used; }

void TestableElementHostImpl::PrepareFFTOrder(unsigned order) { m_fftPool->prepareOrder(order); }

Util::FFTSpec* TestableElementHostImpl::GetFFTSpec(unsigned order) { return m_fftPool->getFFTSpec(order); }

void* TestableElementHostImpl::GetFFTWorkBuffer() { return m_fftPool->workBuffer(); }

Util::NamedLock& TestableElementHostImpl::GetLock() { return *m_lock; }

} // namespace TestableDSPElementWrapper
