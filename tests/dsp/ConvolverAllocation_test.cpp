// The convolver's block processing and reset run on the audio thread: they must not allocate,
// neither themselves nor in the FFT library. This program replaces the C allocation
// functions (which operator new and FFTW also end in) with counting ones that forward to
// glibc's allocator; they count only while a scope is open on the calling thread.

#include "dsp/convolution/Convolver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);
}

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

inline void noteAllocation()
{
    if (t_counting)
        ++t_allocations;
}

struct CountingScope {
    CountingScope()
    {
        t_allocations = 0;
        t_counting = true;
    }
    ~CountingScope() { t_counting = false; }
    long allocations() const { return t_allocations; }
};

} // namespace

extern "C" {
void* malloc(size_t size)
{
    noteAllocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** p, size_t alignment, size_t size)
{
    noteAllocation();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    *p = __libc_memalign(alignment, size);
    return *p != nullptr || size == 0 ? 0 : 12; // ENOMEM
}
void* valloc(size_t size)
{
    noteAllocation();
    return __libc_valloc(size);
}
void* pvalloc(size_t size)
{
    noteAllocation();
    return __libc_pvalloc(size);
}
}

namespace {

using OVN::DSP::Convolver;

TEST(ConvolverAllocation, CountingScopeSeesAllocations)
{
    CountingScope scope;
    auto p = std::make_unique<int>(3);
    void* q = std::malloc(16);
    std::free(q);
    EXPECT_EQ(scope.allocations(), 2);
}

TEST(ConvolverAllocation, ProcessAndResetAllocateNothing)
{
    // 300000 samples: five stages, the last of 16384 samples (transform passes above the
    // library's leaves); two channels and one channel copied to two outputs.
    const int length = 300000;
    std::mt19937 rng(5);
    std::normal_distribution<float> noise;
    std::vector<float> left(length), right(length);
    for (int i = 0; i < length; ++i) {
        left[size_t(i)] = noise(rng);
        right[size_t(i)] = noise(rng);
    }
    for (int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        auto convolver = std::make_unique<Convolver>();
        convolver->initialize();
        convolver->prepare(96000.0f, 256, 2);
        const float* responses[] = {left.data(), right.data()};
        ASSERT_TRUE(convolver->setImpulseResponse(responses, channels, length));
        std::vector<float> in(4096), outLeft(4096), outRight(4096);
        for (float& v : in)
            v = noise(rng);
        const float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};

        CountingScope scope;
        // Long enough for the last stage's jobs to start and finish twice.
        for (int processed = 0, round = 0; processed < 3 * 16384 + 4096; ++round) {
            const int frames = (round % 5 == 0) ? 1 : (round % 5 == 1) ? 63 : (round % 5 == 2) ? 4096 : 129;
            convolver->process(inputs, outputs, frames);
            processed += frames;
        }
        convolver->reset();
        convolver->process(inputs, outputs, 4096);
        EXPECT_EQ(scope.allocations(), 0);
        convolver->deinitialize();
    }
}

} // namespace
