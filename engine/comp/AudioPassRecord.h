#pragma once
// The hand-shake between the audio thread and the rack's background worker for one unit:
// the audio thread marks the unit while it runs the unit's process or control function
// (enter/leave, never blocking, never failing), and the worker waits until the audio thread
// is out of the unit before it works on the unit's data (waitForAudioPass/endService).

#include "sys/thread/AutoResetEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace OVN::VLTR::COMP {

class AudioPassRecord {
public:
    // The worker sleeps in slices of this length and looks at the unit again after each.
    static constexpr std::chrono::milliseconds kWaitSlice{100};

    AudioPassRecord() = default;
    AudioPassRecord(const AudioPassRecord&) = delete;
    AudioPassRecord& operator=(const AudioPassRecord&) = delete;

    // Audio thread, around every call of the unit's process or control function.
    void enter() noexcept
    {
        m_inAudioPass.exchange(1);
        m_processed.exchange(1);
    }
    // Clears the mark first and then wakes a waiting worker: a worker that looks at the mark
    // after it has flagged itself as waiting either sees it clear or receives the signal.
    void leave() noexcept
    {
        m_inAudioPass.exchange(0);
        if (m_waiting.load() != 0)
            m_event.set();
    }

    // Worker: marks the unit as in service and returns once the audio thread is not inside
    // the unit (at once when it is not).
    void waitForAudioPass();
    // Worker, after its work on the unit.
    void endService() noexcept { m_inService.store(0); }

    bool processed() const noexcept { return m_processed.load() != 0; }
    bool inAudioPass() const noexcept { return m_inAudioPass.load() != 0; }
    bool inService() const noexcept { return m_inService.load() != 0; }
    bool waiting() const noexcept { return m_waiting.load() != 0; }

private:
    sys::thread::AutoResetEvent m_event;
    std::atomic<uint8_t> m_processed{0};   // set by every pass, cleared by a waiter
    std::atomic<uint8_t> m_inAudioPass{0}; // 1 while the audio thread is inside the unit
    std::atomic<uint8_t> m_inService{0};   // 1 while the worker works on the unit
    std::atomic<uint8_t> m_waiting{0};     // 1 while a worker sleeps on the event
};

} // namespace OVN::VLTR::COMP
