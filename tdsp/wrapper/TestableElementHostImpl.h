#pragma once
// The library's element host: scratch memory from one arena, FFT records from one pool, the
// host lock, a task queue and the processing state that decides whether posted commands wait
// for the audio side. Memory operations run on the audio thread; the rest on the control side.

#include "tdsp/dispatcher/ElementHost.h"
#include "tdsp/util/String.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace Util {
class FFTPool;
}

namespace TestableDSPElementWrapper {

class TestableElementHostImpl : public DSP::ElementHost {
public:
    // After the last processing call the host still counts as processing for this long, so
    // commands posted between two blocks wait for the audio side.
    static constexpr std::chrono::milliseconds kProcessingGrace{2500};

    TestableElementHostImpl();
    ~TestableElementHostImpl() override;

    // ProcessingMemoryPool: an arena served in order; full arena -> general heap.
    void ReserveMemory(std::uint32_t bytes) override;
    void* AllocateMemory(std::uint32_t bytes) override;
    void FreeMemory(void* block, std::uint32_t bytes) override;
    std::uint32_t GetUsedMemory() override;

    // ProcessingFFTPool, served by one pool named "PluginFFTPool".
    void PrepareFFTOrder(unsigned order) override;
    Util::FFTSpec* GetFFTSpec(unsigned order) override;
    void* GetFFTWorkBuffer() override;

    bool IsProcessingActive() override;
    Util::NamedLock& GetLock() override;
    void ReservedNoticeA() override {}
    void OnElementStateChanged(std::int32_t) override {}
    bool GetFlag() override { return m_flag.load(std::memory_order_acquire); }
    void SetFlag(std::int32_t value) override { m_flag.store(value != 0, std::memory_order_release); }
    bool IsNotOwnerThread() override;
    void OnCommandPosted(const DSP::Element*, DSP::DSPCommand*) override {}
    void OnCommandDone(const DSP::Element*, DSP::DSPCommand*) override {}
    Util::TaskQueue* GetTaskQueue() override;
    bool ReservedQueryD() override { return true; }
    void GetHostInfo(DSP::HostTimelineInfo& info) override { info = m_hostInfo; }
    void OnParamNoticeA(const DSP::Element*, const String&, std::int32_t) override {}
    void OnParamNoticeB(const DSP::Element*, const String&, std::int32_t) override {}
    void OnParamChanged(const DSP::Element*, const String&) override {}

    // Set by the object interface around each processing call.
    void SetProcessing(bool processing);
    // Records the calling thread as the owner thread.
    void SetOwnerThread();
    void SetHostInfo(const DSP::HostTimelineInfo& info) { m_hostInfo = info; }

    const String& memoryPoolName() const { return m_memoryPoolName; }
    const Util::FFTPool& fftPool() const { return *m_fftPool; }
    std::uint32_t arenaSize() const { return m_arenaSize; }

private:
    using Clock = std::chrono::steady_clock;

    String m_memoryPoolName{"PluginMemoryPool"};
    std::unique_ptr<std::uint8_t[]> m_arena;
    std::uint32_t m_arenaSize = 0;
    std::uint32_t m_arenaFill = 0;
    std::unique_ptr<Util::FFTPool> m_fftPool;
    std::unique_ptr<Util::NamedLock> m_lock;
    std::unique_ptr<Util::TaskQueue> m_taskQueue;
    std::atomic<bool> m_processing{false};
    std::atomic<Clock::rep> m_lastProcessing{0};
    std::atomic<bool> m_hasLastProcessing{false};
    std::atomic<bool> m_flag{true};
    std::atomic<bool> m_hasOwner{false};
    std::thread::id m_owner;
    DSP::HostTimelineInfo m_hostInfo;
};

} // namespace TestableDSPElementWrapper
