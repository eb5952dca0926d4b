#pragma once
// The thread behind every media worker: it sleeps on a wake event and, each time it is woken,
// runs its owner's service step once and signals its done event. start, stop and the
// destructor run on the owner's thread; wake on any thread, the audio thread included; the
// service step runs on the worker thread, which is named "Media Lib Worker".

#include "sys/thread/AutoResetEvent.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace ovn::vellatone::media {

class WorkerThread {
public:
    using ServiceFunction = void (*)(void* owner);

    WorkerThread() = default;
    // A worker whose thread was started and not stopped ends the process, as any joinable
    // std::thread does.
    ~WorkerThread() = default;

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Never blocks and never fails.
    void wake() noexcept { m_wake.set(); }
    // Sets the stop flag and wakes the thread, which runs the service step once more and ends;
    // then joins it. Throws std::system_error (resource_deadlock_would_occur) when called on the
    // worker thread itself. A worker that was never started only gets its flag set.
    void stop();

    // The smoothed busy share; stays 0 unless the worker was started with measureLoad.
    float load() const { return m_load.load(std::memory_order_relaxed); }

    // Signalled after every service pass. Nothing in the owners waits on it; tests and
    // diagnostics use it to know that a pass has ended.
    sys::thread::AutoResetEvent& doneEvent() { return m_done; }

    // The running thread (default id and 0 while none runs).
    std::thread::id threadId() const { return m_thread.get_id(); }
    std::thread::native_handle_type nativeHandle() { return m_thread.joinable() ? m_thread.native_handle() : 0; }

    // One smoothing step of the load figure for a pass that slept idleMs and worked busyMs
    // (whole milliseconds): the pass's share, weighted 0.1, added to 0.9 of the old load.
    static float smoothedLoad(float load, uint64_t idleMs, uint64_t busyMs);

protected:
    // Stores the owner, clears the stop flag, starts the thread and returns once it runs.
    // Throws std::system_error (resource_unavailable_try_again) when no thread can be made and
    // std::logic_error when this worker's thread already runs.
    void start(void* owner, ServiceFunction service, bool measureLoad);

private:
    void run();
    void runService();

    void* m_owner = nullptr;
    ServiceFunction m_service = nullptr;
    std::atomic<uint32_t> m_stop{0};
    sys::thread::AutoResetEvent m_wake;
    sys::thread::AutoResetEvent m_started;
    sys::thread::AutoResetEvent m_done;
    // Written by the worker thread, read by anyone.
    std::atomic<float> m_load{0.0f};
    bool m_measureLoad = false;
    std::thread m_thread;
};

} // namespace ovn::vellatone::media
