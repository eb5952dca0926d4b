#pragma once
// The library's element host, one per instance: scratch memory from an arena that grows to the
// largest reservation, FFT records from one pool, the processing lock and a task queue. It runs
// without a live audio host, so it never reports active processing (posted commands run at
// once when the lock is free), records no owner thread, knows no timeline and ignores every
// notification. Memory operations run on the thread that processes the instance; the rest on
// any thread.

#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/util/IppAllocator.h"
#include "tdsp/util/String.h"
#include "tdsp/util/TaskQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Util {
class FFTPool;
}

namespace TestableDSPElementWrapper {

class TestableElementHostImpl : public DSP::ElementHost {
public:
    TestableElementHostImpl();
    ~TestableElementHostImpl() override;

    // ProcessingMemoryPool: bump allocation in the arena; what does not fit comes from the
    // general heap.
    void ReserveMemory(std::uint32_t bytes) override;
    void* AllocateMemory(std::uint32_t bytes) override;
    void FreeMemory(void* block, std::uint32_t bytes) override;
    std::uint32_t GetUsedMemory() override;

    // ProcessingFFTPool, served by one pool named "PluginFFTPool".
    void PrepareFFTOrder(unsigned order) override;
    Util::FFTSpec* GetFFTSpec(unsigned order) override;
    void* GetFFTWorkBuffer() override;

    bool IsProcessingActive() override { return false; }
    Util::NamedLock& GetLock() override;
    void ReservedNoticeA() override {}
    void OnElementStateChanged(std::int32_t) override {}
    bool GetFlag() override { return m_flag.load(std::memory_order_acquire); }
    void SetFlag(std::int32_t value) override { m_flag.store(value != 0, std::memory_order_release); }
    bool IsNotOwnerThread() override { return true; }
    void OnCommandPosted(const DSP::Element*, DSP::DSPCommand*) override {}
    void OnCommandDone(const DSP::Element*, DSP::DSPCommand*) override {}
    Util::TaskQueue* GetTaskQueue() override { return &m_taskQueue; }
    bool ReservedQueryD() override { return true; }
    // Nothing is known of a timeline: the caller's record comes back with every value absent.
    void GetHostInfo(DSP::HostTimelineInfo& info) override { info = m_hostInfo; }
    void OnParamNoticeA(const DSP::Element*, const String&, std::int32_t) override {}
    void OnParamNoticeB(const DSP::Element*, const String&, std::int32_t) override {}
    void OnParamChanged(const DSP::Element*, const String&) override {}

    const String& memoryPoolName() const { return m_arena.name; }
    const Util::FFTPool& fftPool() const { return *m_fftPool; }
    std::uint32_t arenaSize() const { return static_cast<std::uint32_t>(m_arena.buffer.size()); }
    const std::uint8_t* arenaStart() const { return m_arena.buffer.data(); }

private:
    struct ScratchArena {
        String name;
        // 64-byte aligned; only grows.
        std::vector<std::uint8_t, Util::IppAllocator<std::uint8_t>> buffer;
        // Bytes handed out from the start of the buffer and not yet given back.
        std::uint32_t used = 0;
    };

    std::atomic<bool> m_flag{true};
    std::unique_ptr<Util::NamedLock> m_lock;
    ScratchArena m_arena;
    std::unique_ptr<Util::FFTPool> m_fftPool;
    const DSP::HostTimelineInfo m_hostInfo{};
    Util::TaskQueue m_taskQueue;
};

} // namespace TestableDSPElementWrapper
