#pragma once
// The audio rack's background worker: a thread of its own, named "Audio Background Worker",
// that sleeps on its wake event and, each time it is woken, runs its rack's background pass
// (Rack::serveBackgroundUnits). Created and started by the rack's constructor, stopped and
// joined first thing by its destructor. wake() and requestStop() are safe on any thread, the
// audio thread included; stop() runs on any thread but the worker's own.

#include "sys/thread/AutoResetEvent.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace OVN::VLTR::AUDIO {

class Rack;

class BackgroundWorker {
public:
    // Starts the thread; throws when the system cannot start one.
    explicit BackgroundWorker(Rack& owner);
    // stop(), unless the worker already ended.
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Wakes the worker (never blocks, never fails).
    void wake() noexcept { m_wakeEvent.set(); }
    // Sets the stop flag alone: a running pass ends after its current unit, no further pass
    // starts, and the thread ends at its next wake-up.
    void requestStop() noexcept { m_stop.store(true); }
    // Sets the stop flag, wakes the thread and joins it. Throws std::logic_error on the
    // worker thread itself.
    void stop();

    const std::atomic<bool>& stopFlag() const { return m_stop; }
    bool isWorkerThread() const { return std::this_thread::get_id() == m_threadId.load(); }

    // Passes run so far, and passes that ended with an error (which the worker survives).
    uint64_t passes() const { return m_passes.load(); }
    uint64_t failedPasses() const { return m_failures.load(); }
    // The text of the first error a pass ended with; empty when none.
    std::string firstError() const;
    // Worker thread: records an error of a pass or of one unit's step.
    void recordError(const char* what);

private:
    void run();

    Rack& m_owner;
    sys::thread::AutoResetEvent m_wakeEvent;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_passes{0};
    std::atomic<uint64_t> m_failures{0};
    mutable std::mutex m_errorMutex;
    std::string m_firstError;
    std::atomic<std::thread::id> m_threadId{};
    std::thread m_thread;
};

} // namespace OVN::VLTR::AUDIO
