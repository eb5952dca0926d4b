#include "engine/comp/detail/AutoResetEvent.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace OVN::VLTR::COMP::detail {

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

uint32_t* word(std::atomic<uint32_t>& state)
{
    // The kernel sleeps on the atomic's own 32-bit word.
    return reinterpret_cast<uint32_t*>(&state);
}

long futex(uint32_t* address, int op, uint32_t value, const timespec* timeout)
{
    return syscall(SYS_futex, address, op, value, timeout, nullptr, 0);
}

} // namespace

void AutoResetEvent::set() noexcept
{
    if (m_state.exchange(1) == 0)
        futex(word(m_state), FUTEX_WAKE_PRIVATE, 1, nullptr); // nobody asleep: a no-op
}

bool AutoResetEvent::poll() noexcept
{
    return m_state.exchange(0) == 1;
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (poll())
            return true;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
        const timespec relative{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
        // Sleeps only while the word still reads "not signalled".
        if (futex(word(m_state), FUTEX_WAIT_PRIVATE, 0, &relative) == -1) {
            const int error = errno;
            if (error != EAGAIN && error != EINTR && error != ETIMEDOUT)
                throw std::system_error(error, std::system_category(),
                                        "event timed_wait failed in WaitForSingleObject");
        }
    }
}

} // namespace OVN::VLTR::COMP::detail
