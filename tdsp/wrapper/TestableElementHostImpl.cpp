#include "tdsp/wrapper/TestableElementHostImpl.h"

#include "tdsp/util/FFTPool.h"
#include "tdsp/util/NamedLock.h"
#include "tdsp/util/TaskQueue.h"

#include <cstdlib>
#include <new>

namespace TestableDSPElementWrapper {

TestableElementHostImpl::TestableElementHostImpl()
    : m_fftPool(std::make_unique<Util::FFTPool>("PluginFFTPool"))
    , m_lock(std::make_unique<Util::NamedLock>("ElementHostImpl"))
    , m_taskQueue(std::make_unique<Util::TaskQueue>())
{
}

TestableElementHostImpl::~TestableElementHostImpl() = default;

void TestableElementHostImpl::ReserveMemory(std::uint32_t bytes)
{
    // Blocks handed out point into the arena, so it only grows while none is out.
    if (bytes <= m_arenaSize || m_arenaFill != 0)
        return;
    m_arena.reset(new std::uint8_t[bytes]);
    m_arenaSize = bytes;
}

void* TestableElementHostImpl::AllocateMemory(std::uint32_t bytes)
{
    if (m_arena && bytes <= m_arenaSize - m_arenaFill) {
        void* block = m_arena.get() + m_arenaFill;
        m_arenaFill += bytes;
        return block;
    }
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void TestableElementHostImpl::FreeMemory(void* block, std::uint32_t)
{
    if (block == nullptr)
        return;
    auto* bytePointer = static_cast<std::uint8_t*>(block);
    if (m_arena && bytePointer >= m_arena.get() && bytePointer < m_arena.get() + m_arenaSize) {
        m_arenaFill = static_cast<std::uint32_t>(bytePointer - m_arena.get());
        return;
    }
    std::free(block);
}

std::uint32_t TestableElementHostImpl::GetUsedMemory() { return m_arenaFill; }

void TestableElementHostImpl::PrepareFFTOrder(unsigned order) { m_fftPool->prepareOrder(order); }

Util::FFTSpec* TestableElementHostImpl::GetFFTSpec(unsigned order) { return m_fftPool->getFFTSpec(order); }

void* TestableElementHostImpl::GetFFTWorkBuffer() { return m_fftPool->workBuffer(); }

bool TestableElementHostImpl::IsProcessingActive()
{
    if (m_processing.load(std::memory_order_acquire))
        return true;
    if (!m_hasLastProcessing.load(std::memory_order_acquire))
        return false;
    const Clock::time_point last{Clock::duration{m_lastProcessing.load(std::memory_order_acquire)}};
    return Clock::now() - last < kProcessingGrace;
}

void TestableElementHostImpl::SetProcessing(bool processing)
{
    if (!processing) {
        m_lastProcessing.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
        m_hasLastProcessing.store(true, std::memory_order_release);
    }
    m_processing.store(processing, std::memory_order_release);
}

Util::NamedLock& TestableElementHostImpl::GetLock() { return *m_lock; }

bool TestableElementHostImpl::IsNotOwnerThread()
{
    if (!m_hasOwner.load(std::memory_order_acquire))
        return true;
    return std::this_thread::get_id() != m_owner;
}

void TestableElementHostImpl::SetOwnerThread()
{
    m_owner = std::this_thread::get_id();
    m_hasOwner.store(true, std::memory_order_release);
}

Util::TaskQueue* TestableElementHostImpl::GetTaskQueue() { return m_taskQueue.get(); }

} // namespace TestableDSPElementWrapper
