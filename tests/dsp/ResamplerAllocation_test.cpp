// The converter's processing calls run on the audio thread: they must not allocate (counted
// by the test program's allocation functions).

#include "dsp/resampler/Resampler.h"

#include "tests/support/AllocationCounter.h"
#include "support/FakeAudioBlock.h"
#include "support/ResamplerRun.h"

#include <gtest/gtest.h>

namespace {

using OVN::DSP::Resampler;
using vt_test::FakeAudioBlock;

struct Counting {
    vt_test::AllocationScope scope;
    size_t count() const { return static_cast<size_t>(scope.allocations()); }
};

TEST(ResamplerAllocation, ProcessingAllocatesNothing)
{
    const std::pair<float, float> rates[] = {
        {44100, 44100}, {44100, 88200}, {88200, 44100}, {44100, 176400},
        {192000, 48000}, {44100, 48000}, {48000, 44100}, {192000, 44100},
    };
    for (auto [inRate, outRate] : rates) {
        SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate);
        Resampler r;
        r.setup(inRate, outRate, 2, 2);
        const vt_test::Signal x = vt_test::noise(512, 1);
        std::vector<float> outA(4096), outB(4096);
        const float* in[] = {x.data(), nullptr};
        float* out[] = {outA.data(), outB.data()};
        FakeAudioBlock inBlock(2, 256), outBlock(2, 4096), inBlock2(1, 256), outBlock2(1, 4096);
        inBlock.silent[1] = true;
        const FakeAudioBlock* ins[] = {&inBlock, &inBlock2};
        FakeAudioBlock* outs[] = {&outBlock, &outBlock2};

        Counting counting;
        for (uint32_t frames : {512u, 1u, 100u}) {
            r.process(in, frames, out, r.outputFramesFor(frames), 2);
            r.skip(frames, r.outputFramesFor(frames));
        }
        outBlock.frames = r.outputFramesFor(256);
        r.processBuffer(inBlock, outBlock);
        outBlock.frames = outBlock2.frames = r.outputFramesFor(256);
        r.processBuffers<FakeAudioBlock>(ins, outs);
        r.clear();
        r.setup(inRate, outRate, 2, 1);  // unchanged rates: nothing to rebuild
        EXPECT_EQ(counting.count(), 0u);
    }
}

} // namespace
