#pragma once
// The recursive mutex that keeps the audio thread out of the engine while the main thread
// reconfigures it. The audio thread only ever try-locks it (never waits); the main thread locks
// it, recursively when a reconfiguration re-enters itself.

#include <pthread.h>

namespace OVN::AB {

class EngineMutex {
public:
    EngineMutex();
    ~EngineMutex();

    EngineMutex(const EngineMutex&) = delete;
    EngineMutex& operator=(const EngineMutex&) = delete;

    // Blocking; a failure is thrown as std::system_error.
    void lock();
    // Never waits: false when another thread holds the mutex; any other failure is thrown as
    // std::system_error.
    bool tryLock();
    void unlock();

    // For std::lock_guard and friends.
    bool try_lock() { return tryLock(); }

private:
    pthread_mutex_t m_mutex;
};

} // namespace OVN::AB
