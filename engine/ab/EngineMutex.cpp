#include "engine/ab/EngineMutex.h"

#include <cerrno>
#include <system_error>

namespace OVN::AB {

namespace {

void check(int result, const char* what) {
    if (result != 0)
        throw std::system_error(result, std::generic_category(), what);
}

} // namespace

EngineMutex::EngineMutex() {
    pthread_mutexattr_t attributes;
    check(pthread_mutexattr_init(&attributes), "engine mutex attributes");
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int result = pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    check(result, "engine mutex");
}

EngineMutex::~EngineMutex() { pthread_mutex_destroy(&m_mutex); }

void EngineMutex::lock() { check(pthread_mutex_lock(&m_mutex), "engine mutex lock"); }

bool EngineMutex::tryLock() {
    const int result = pthread_mutex_trylock(&m_mutex);
    if (result == EBUSY)
        return false;
    check(result, "engine mutex try-lock");
    return true;
}

void EngineMutex::unlock() { pthread_mutex_unlock(&m_mutex); }

} // namespace OVN::AB
