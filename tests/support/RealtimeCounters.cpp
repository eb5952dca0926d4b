#include "tests/support/RealtimeCounters.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own entry points behind malloc and friends.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {

thread_local int t_depth = 0;
thread_local long t_allocations = 0;
std::atomic<uint64_t> g_heapCalls{0};
std::atomic<uint64_t> g_blockingLocks{0};

using LockFunction = int (*)(pthread_mutex_t*);

LockFunction realLock()
{
    static const LockFunction function = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return function;
}

void countAllocation()
{
    if (t_depth > 0) {
        ++t_allocations;
        g_heapCalls.fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

namespace vt_test {

RealtimeScope::RealtimeScope()
{
    if (t_depth++ == 0)
        t_allocations = 0;
}

RealtimeScope::~RealtimeScope() { --t_depth; }

long RealtimeScope::allocations() const { return t_allocations; }

uint64_t heapCallsTotal() { return g_heapCalls.load(); }
uint64_t blockingLocksTotal() { return g_blockingLocks.load(); }

} // namespace vt_test

extern "C" {
void* malloc(std::size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}
// Freeing counts in the totals: it takes the same heap locks as allocating.
void free(void* p)
{
    if (p != nullptr && t_depth > 0)
        g_heapCalls.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}
void* calloc(std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    countAllocation();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t size)
{
    countAllocation();
    return __libc_valloc(size);
}
void* pvalloc(std::size_t size)
{
    countAllocation();
    return __libc_pvalloc(size);
}
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (t_depth > 0)
        g_blockingLocks.fetch_add(1, std::memory_order_relaxed);
    return realLock()(mutex);
}
}
