#pragma once
// The audio rack's background worker: a thread of its own that, each time it is woken, does
// the background work of every registered unit (the convolution units prepare their impulse
// responses there). Before it touches a unit it waits, through the unit's audio pass record,
// until the audio thread is out of that unit. wake() is safe on the audio thread; add and
// remove run on the user-interface thread and wait for the worker's mutex.

#include "sys/thread/AutoResetEvent.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace OVN::VLTR::COMP {
class AudioPassRecord;
}

namespace OVN::VLTR::AUDIO {

// The work a unit leaves to the background worker.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    // Worker thread, while the audio thread is out of the unit.
    virtual void runBackgroundWork() = 0;
};

class BackgroundWorker {
public:
    // Starts the thread.
    BackgroundWorker();
    // Stops and joins the thread.
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Registers work together with the audio pass record of its unit; registering the same
    // work again changes nothing.
    void add(OVN::VLTR::COMP::AudioPassRecord& pass, BackgroundWork& work);
    // After this returns, the worker no longer runs the work.
    void remove(BackgroundWork& work);

    // Wakes the worker (never blocks, never fails).
    void wake() noexcept { m_event.set(); }

    // Rounds of work done so far (for diagnostics).
    uint64_t rounds() const { return m_rounds.load(); }
    // The first error a round of work ended with (its text), empty when none.
    std::string lastError() const;

private:
    struct Registration {
        OVN::VLTR::COMP::AudioPassRecord* pass;
        BackgroundWork* work;
    };

    void run();
    void runRound();

    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    std::string m_lastError;
    sys::thread::AutoResetEvent m_event;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_rounds{0};
    std::thread m_thread;
};

} // namespace OVN::VLTR::AUDIO
