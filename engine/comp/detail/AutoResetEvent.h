#pragma once
// An automatic-reset event: set() releases one waiter (or the next wait) and the event falls
// back to not signalled when a waiter takes the signal. set() runs on the audio thread: it
// never blocks, never allocates and cannot fail. Waits run on worker threads.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace OVN::VLTR::COMP::detail {

class AutoResetEvent {
public:
    AutoResetEvent() = default;
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    // Signals the event; wakes one waiter when one sleeps on it.
    void set() noexcept;
    // Takes a pending signal without waiting; true when there was one.
    bool poll() noexcept;
    // Waits until the event is signalled (true, the signal taken) or the timeout has passed
    // (false). Throws std::system_error when the system refuses the wait.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    // 0 not signalled, 1 signalled; the word the kernel sleeps on.
    std::atomic<uint32_t> m_state{0};
};

} // namespace OVN::VLTR::COMP::detail
