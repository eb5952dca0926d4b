// The convolver's block processing and reset run on the audio thread: they must not allocate,
// neither themselves nor in the FFT library. The shared real-time counters count the C
// allocation functions (which operator new and FFTW also end in) while a scope is open on
// the calling thread.

#include "dsp/convolution/Convolver.h"
#include "tests/support/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

// Counts the C allocation functions on this thread.
using CountingScope = vt_test::RealtimeScope;

namespace {

using OVN::DSP::Convolver;

TEST(ConvolverAllocation, CountingScopeSeesAllocations)
{
    CountingScope scope;
    auto p = std::make_unique<int>(3);
    void* q = std::malloc(16);
    // The pointers escape, so the compiler cannot leave the allocations out.
    asm volatile("" : : "r"(p.get()), "r"(q) : "memory");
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
