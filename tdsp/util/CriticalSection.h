#pragma once
// A re-entrant lock that the owning thread may enter several times, as the element framework
// expects of its host lock (a processing call may run inside an offline run that already holds
// it). Entered and left on any thread; tryEnter never waits.

#include <mutex>

namespace Util {

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() { m_mutex.lock(); }
    bool tryEnter() { return m_mutex.try_lock(); }
    void leave() { m_mutex.unlock(); }

    // For std::lock_guard / std::unique_lock.
    void lock() { enter(); }
    bool try_lock() { return tryEnter(); }
    void unlock() { leave(); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace Util
