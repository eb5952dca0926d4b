#include "sys/thread/AutoResetEvent.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace sys::thread {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word must be a plain 32-bit word");

uint32_t* futexWord(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// Sleeps while the word holds expected, at most until the timeout (null: no limit). Returns on a
// wake-up, a changed word, a signal or the timeout alike: callers check the word again.
void futexWait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* timeout)
{
    syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}

void futexWakeOne(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

timespec toTimespec(std::chrono::nanoseconds span)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds.count());
    result.tv_nsec = static_cast<long>((span - seconds).count());
    return result;
}

} // namespace

void AutoResetEvent::set() noexcept
{
    // Both operations are sequentially consistent: either the sleeper's count is seen here, or
    // the sleeper's futex wait sees the word already set and does not sleep.
    if (m_signalled.exchange(1) == 0 && m_sleepers.load() != 0)
        futexWakeOne(m_signalled);
}

bool AutoResetEvent::tryWait() noexcept { return m_signalled.exchange(0) == 1; }

void AutoResetEvent::wait() noexcept
{
    while (!tryWait()) {
        m_sleepers.fetch_add(1);
        futexWait(m_signalled, 0, nullptr);
        m_sleepers.fetch_sub(1);
    }
}

bool AutoResetEvent::waitFor(std::chrono::nanoseconds timeout) noexcept
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (tryWait())
            return true;
        const auto remaining = deadline - std::chrono::steady_clock::now();
        if (remaining <= std::chrono::nanoseconds::zero())
            return false;
        const timespec span = toTimespec(std::chrono::duration_cast<std::chrono::nanoseconds>(remaining));
        m_sleepers.fetch_add(1);
        futexWait(m_signalled, 0, &span);
        m_sleepers.fetch_sub(1);
    }
}

} // namespace sys::thread
