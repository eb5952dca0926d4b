// The audio thread's steady state allocates nothing and never takes a blocking lock. This file
// interposes the C heap functions (every operator new of the program ends in them) and
// pthread_mutex_lock for the whole test program; both only count while the calling thread is
// inside an audio-thread scope.
#include "engine/ab/InterfaceBase.h"

#include "support/EngineTestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>

// glibc's own entry points behind malloc and friends.
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

thread_local bool t_audioScope = false;
std::atomic<uint64_t> g_heapCalls{0};
std::atomic<uint64_t> g_blockingLocks{0};

using LockFunction = int (*)(pthread_mutex_t*);

LockFunction realLock() {
    static const LockFunction function = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return function;
}

void countHeapCall() {
    if (t_audioScope)
        g_heapCalls.fetch_add(1, std::memory_order_relaxed);
}

// Marks the calling thread as the audio thread for its lifetime.
struct AudioScope {
    AudioScope() { t_audioScope = true; }
    ~AudioScope() { t_audioScope = false; }
};

} // namespace

// Freeing counts as well: it takes the same heap locks as allocating.
extern "C" {
void* malloc(std::size_t size) {
    countHeapCall();
    return __libc_malloc(size);
}
void free(void* p) {
    if (p != nullptr)
        countHeapCall();
    __libc_free(p);
}
void* calloc(std::size_t count, std::size_t size) {
    countHeapCall();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    countHeapCall();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    countHeapCall();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    countHeapCall();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    countHeapCall();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (t_audioScope)
        g_blockingLocks.fetch_add(1, std::memory_order_relaxed);
    return realLock()(mutex);
}

namespace {

using EngineTest::FakeInstrument;
using EngineTest::HostBuffers;
using EngineTest::TestHost;

constexpr uint32_t kBlockSizes[] = {64, 1, 511, 128, 1024, 37, 256, 2048, 3, 100, 441, 480};
constexpr uint32_t kLargestBlock = 2048;

TEST(InterfaceRealtime, CountersSeeTheAudioScope) {
    const uint64_t allocations = g_heapCalls.load();
    const uint64_t locks = g_blockingLocks.load();
    std::mutex mutex;
    {
        AudioScope scope;
        // Through volatile pointers, so that the compiler cannot drop the pairs.
        int* volatile value = new int(3);
        delete value;
        void* volatile block = std::malloc(8);
        std::free(block);
        mutex.lock();
        mutex.unlock();
    }
    EXPECT_EQ(g_heapCalls.load(), allocations + 4);
    EXPECT_EQ(g_blockingLocks.load(), locks + 1);
    // Outside the scope nothing is counted.
    int* volatile outside = new int(4);
    delete outside;
    mutex.lock();
    mutex.unlock();
    EXPECT_EQ(g_heapCalls.load(), allocations + 4);
    EXPECT_EQ(g_blockingLocks.load(), locks + 1);
}

class InterfaceRealtime : public testing::TestWithParam<uint32_t> {};

TEST_P(InterfaceRealtime, SteadyStateRenderAllocatesNothingAndNeverBlocks) {
    const uint32_t hostRate = GetParam();
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    fake.followRateFamily = true;
    ASSERT_TRUE(host.start());
    host.setHostSampleRate(hostRate);
    host.transport.flags = OVN::AB::TransportInfo::kPlaying | OVN::AB::TransportInfo::kTempoAndSignatureValid;

    HostBuffers in(2, kLargestBlock), out(2, kLargestBlock);
    for (uint32_t f = 0; f < kLargestBlock; ++f)
        in.channels[f % 2][f] = float(f % 97) / 97.0f;

    auto renderRound = [&](bool counted) {
        for (uint32_t frames : kBlockSizes) {
            // Another thread's parameter changes and the host's MIDI for this block.
            host.queueParameterChange(frames % 7, 0.5f, frames / 2);
            host.queueParameterChange(3, 0.25f, 0);
            host.addMidi(frames / 3, 0x90, 64, 90);
            host.addMidi(frames - 1, 0x80, 64, 0);
            host.transport.tempo = counted ? 100.0f + float(frames % 5) : 120.0f;
            if (counted) {
                AudioScope scope;
                host.render(in.data(), out.data(), frames, hostRate);
            } else {
                host.render(in.data(), out.data(), frames, hostRate);
            }
        }
    };
    renderRound(false); // warm-up outside the scope

    const uint64_t allocations = g_heapCalls.load();
    const uint64_t locks = g_blockingLocks.load();
    const int processCalls = fake.processCalls;
    for (int round = 0; round < 20; ++round)
        renderRound(true);
    EXPECT_EQ(g_heapCalls.load(), allocations);
    EXPECT_EQ(g_blockingLocks.load(), locks);
    EXPECT_EQ(fake.processCalls, processCalls + 20 * int(std::size(kBlockSizes)));
    EXPECT_EQ(host.eventPool().blockCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(HostRates, InterfaceRealtime, testing::Values(44100u, 48000u, 88200u, 96000u));

} // namespace
