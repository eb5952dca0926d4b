#pragma once
// An auto-reset event: set() leaves it signalled until one waiter takes the signal, and signals
// that arrive while it is already signalled collapse into one. set() may be called from any
// thread, the audio thread included: it takes no lock, never waits and cannot fail. Waiting
// happens on any thread but the audio thread.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sys::thread {

class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    // Signals the event and wakes one waiter, if any.
    void set() noexcept;
    // Blocks until the event is signalled, then resets it.
    void wait() noexcept;
    // As wait(), but gives up after the timeout; true when the signal was taken.
    bool waitFor(std::chrono::nanoseconds timeout) noexcept;
    // Takes the signal when there is one, without blocking.
    bool tryWait() noexcept;

private:
    // The futex word: 1 while signalled.
    std::atomic<uint32_t> m_signalled{0};
    // Threads inside the futex wait, so that set() enters the kernel only when someone sleeps.
    std::atomic<uint32_t> m_sleepers{0};
};

} // namespace sys::thread
