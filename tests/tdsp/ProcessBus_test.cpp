#include "tests/support/AllocationCounter.h"
#include "support/FakeElementHost.h"
#include "support/TestElement.h"

#include "tdsp/element/BlockAdapter.h"
#include "tdsp/element/EnableCrossfader.h"
#include "tdsp/wrapper/TestableElementHostImpl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>
#include <vector>

namespace {

using tdsp_test::FakeElementHost;
using tdsp_test::TestElement;

// Multichannel test signal, one vector per channel, processed through Process in calls of the
// given lengths.
struct Signal2 {
    std::vector<float> left, right;

    explicit Signal2(std::size_t n, float (*value)(std::size_t, int))
        : left(n)
        , right(n)
    {
        for (std::size_t i = 0; i < n; ++i) {
            left[i] = value(i, 0);
            right[i] = value(i, 1);
        }
    }

    void run(DSP::Element& element, const std::vector<std::uint32_t>& calls)
    {
        std::size_t at = 0;
        for (std::uint32_t n : calls) {
            float* channels[] = {left.data() + at, right.data() + at};
            element.Process(n, channels);
            at += n;
        }
    }
};

float ramp(std::size_t i, int c) { return static_cast<float>(i + 1) * (c == 0 ? 1.0f : -1.0f); }
float dc(std::size_t, int) { return 1.0f; }

TEST(ProcessBus, LongCallsAreCutIntoHostSizedSubBlocks)
{
    FakeElementHost host;
    TestElement element(&host);
    element.process = [](std::uint32_t, std::uint32_t frames, float** channels) {
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                channels[c][i] *= 2.0f;
    };
    element.SetHostTimeline({std::nullopt, 1000u, std::nullopt});
    Signal2 signal(20000, ramp);
    signal.run(element, {20000});
    EXPECT_EQ(element.chunkLengths, (std::vector<std::uint32_t>{8192, 8192, 3616}));
    EXPECT_EQ(element.offsets, (std::vector<std::uint32_t>{0, 8192, 16384}));
    EXPECT_EQ(host.subBlocks, (std::vector<std::uint32_t>{0, 8192, 16384, 20000}));
    EXPECT_EQ(element.GetHostTimeline()->samplePosition, std::optional<std::uint64_t>(21000u));
    // Every sample was processed exactly once, in place.
    for (std::size_t i = 0; i < 20000; ++i) {
        ASSERT_EQ(signal.left[i], 2.0f * ramp(i, 0)) << i;
        ASSERT_EQ(signal.right[i], 2.0f * ramp(i, 1)) << i;
    }
    EXPECT_FALSE(element.IsClean());

    // A call within the host's size is one chunk and reports only its start.
    host.subBlocks.clear();
    element.chunkLengths.clear();
    signal.run(element, {512});
    EXPECT_EQ(element.chunkLengths, std::vector<std::uint32_t>{512});
    EXPECT_EQ(host.subBlocks, std::vector<std::uint32_t>{0});
}

TEST(ProcessBus, ABusPastTheLastAndAnElementNeedingNoProcessingLeaveTheAudioAlone)
{
    FakeElementHost host;
    TestElement element(&host);
    Signal2 signal(64, ramp);
    float* channels[] = {signal.left.data(), signal.right.data()};
    element.ProcessBus(1, 64, channels);
    EXPECT_TRUE(element.chunkLengths.empty());
    EXPECT_TRUE(host.subBlocks.empty());

    element.Reset();
    element.needsProcessing = false;
    element.Process(64, channels);
    EXPECT_TRUE(element.chunkLengths.empty());
    EXPECT_TRUE(element.IsClean());
    EXPECT_EQ(signal.left[10], ramp(10, 0));
}

TEST(ProcessBus, FixedBlocksRunEveryBlockSizeSamplesAndComeBackOneBlockLate)
{
    for (bool modifies : {true, false}) {
        FakeElementHost host;
        TestElement element(&host);
        element.modifiesAudio = modifies;
        element.process = [](std::uint32_t, std::uint32_t frames, float** channels) {
            for (int c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < frames; ++i)
                    channels[c][i] *= 2.0f;
        };
        element.SetFixedBlockSize(64);
        EXPECT_EQ(element.GetBlockAdapterLatency(), 63u);
        Signal2 signal(640, ramp);
        const Signal2 input(640, ramp);
        signal.run(element, std::vector<std::uint32_t>(64, 10));
        EXPECT_EQ(element.chunkLengths, std::vector<std::uint32_t>(10, 64));
        for (std::size_t t = 0; t < 640; ++t) {
            if (!modifies) {
                ASSERT_EQ(signal.left[t], input.left[t]) << t;
                continue;
            }
            const float expectedLeft = t >= 63 ? 2.0f * input.left[t - 63] : 0.0f;
            const float expectedRight = t >= 63 ? 2.0f * input.right[t - 63] : 0.0f;
            ASSERT_EQ(signal.left[t], expectedLeft) << t;
            ASSERT_EQ(signal.right[t], expectedRight) << t;
        }
    }
}

TEST(ProcessBus, FixedBlocksAcrossOddCallLengthsStaySampleExact)
{
    FakeElementHost host;
    TestElement element(&host);
    element.process = [](std::uint32_t, std::uint32_t frames, float** channels) {
        for (std::uint32_t i = 0; i < frames; ++i)
            channels[0][i] += 0.5f;
    };
    element.SetFixedBlockSize(32);
    Signal2 signal(1000, ramp);
    const Signal2 input(1000, ramp);
    signal.run(element, {1, 31, 32, 33, 100, 7, 300, 0, 496});
    for (std::size_t t = 0; t < 1000; ++t)
        ASSERT_EQ(signal.left[t], t >= 31 ? input.left[t - 31] + 0.5f : 0.0f) << t;
    // Back to pass-through.
    element.SetFixedBlockSize(0);
    EXPECT_EQ(element.GetBlockAdapterLatency(), 0u);
}

TEST(ProcessBus, AnInactiveElementPassesItsInputDelayedByItsLatency)
{
    FakeElementHost host;
    TestElement element(&host);
    element.maxLatency = 100;
    element.latency = 37;
    element.SetEnabled(true);
    element.active = false;
    element.process = [](std::uint32_t, std::uint32_t frames, float** channels) {
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                channels[c][i] = 99.0f; // the processed signal must not be heard
    };
    std::vector<float> dryFirst;
    element.onDry = [&](std::uint32_t, float** dry) { dryFirst.push_back(dry[1][0]); };
    Signal2 signal(2000, ramp);
    const Signal2 input(2000, ramp);
    signal.run(element, {1, 36, 64, 200, 1699});
    for (std::size_t t = 0; t < 2000; ++t) {
        ASSERT_EQ(signal.left[t], t >= 37 ? input.left[t - 37] : 0.0f) << t;
        ASSERT_EQ(signal.right[t], t >= 37 ? input.right[t - 37] : 0.0f) << t;
    }
    EXPECT_EQ(dryFirst, (std::vector<float>{0.0f, 0.0f, input.right[0], input.right[101 - 37], input.right[301 - 37]}));
    EXPECT_EQ(host.used, 0u); // scratch given back
    EXPECT_EQ(host.allocated.size(), 10u); // samples and pointers, once per call

    // A change of latency moves the dry tap at once, without a crossfade.
    host.subBlocks.clear();
    element.latency = 80;
    Signal2 more(300, ramp);
    more.run(element, {300});
    for (std::size_t t = 0; t < 300; ++t) {
        // The line continues from where the first run left it: 80 samples back reaches into it.
        const float expected = t < 80 ? static_cast<float>(2000 + t - 80 + 1) : static_cast<float>(t - 80 + 1);
        ASSERT_EQ(more.left[t], expected) << t;
    }
}

TEST(ProcessBus, ActivityChangesCrossfadeWithARaisedCosineAfterTheFirstBlock)
{
    FakeElementHost host;
    TestElement element(&host, 44100.0f);
    element.SetEnabled(true);
    element.process = [](std::uint32_t, std::uint32_t frames, float** channels) {
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                channels[c][i] = 0.0f;
    };
    const std::uint32_t L = 441;
    const auto w = [L](std::uint32_t i) {
        return 0.5f - 0.5f * std::cos(static_cast<float>(i) * 3.1415927f / static_cast<float>(L));
    };
    element.Reset();
    // The first block after a reset switches at once.
    element.active = false;
    Signal2 first(256, dc);
    first.run(element, {256});
    for (float v : first.left)
        ASSERT_EQ(v, 1.0f);
    EXPECT_EQ(element.GetEnableCrossfader().state(), DSP::EnableCrossfader::Bypassed);

    // Later changes ramp over L samples, across calls.
    element.active = true;
    Signal2 toProcessed(1000, dc);
    toProcessed.run(element, {100, 900});
    for (std::uint32_t i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ(toProcessed.left[i], i < L ? 1.0f - w(i) : 0.0f) << i;
    EXPECT_EQ(element.GetEnableCrossfader().state(), DSP::EnableCrossfader::Processed);

    element.active = false;
    Signal2 toBypass(600, dc);
    toBypass.run(element, {600});
    for (std::uint32_t i = 0; i < 600; ++i)
        ASSERT_FLOAT_EQ(toBypass.right[i], i < L ? w(i) : 1.0f) << i;

    // Turning round mid-ramp continues from the mirrored position.
    element.active = true;
    Signal2 part(100, dc);
    part.run(element, {100});
    element.active = false;
    Signal2 back(50, dc);
    back.run(element, {50});
    EXPECT_FLOAT_EQ(part.left[99], 1.0f - w(99));
    EXPECT_FLOAT_EQ(back.left[0], w(L - 100 - 1));

    // Zero frames still read the activity and retarget.
    element.active = true;
    element.Process(0, nullptr);
    EXPECT_FALSE(element.GetEnableCrossfader().bypassTarget());
}

TEST(ProcessBus, SideChainPointersFollowTheChannelsAndOverriddenRequestsMarkTheStart)
{
    FakeElementHost host;
    host.busRequestOverridden = true;
    TestElement::Options options;
    options.sideChainInputSets = 1;
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Stereo, options);
    std::vector<float> keyLeft(32, 5.0f), keyRight(32, 6.0f);
    float* key[] = {keyLeft.data(), keyRight.data()};
    element.sideChain = key;
    std::vector<float*> seen;
    std::optional<std::uint32_t> start, end;
    element.process = [&](std::uint32_t, std::uint32_t, float** channels) {
        seen.assign(channels, channels + 4);
        start = element.GetChunkStartMarker();
        end = element.GetChunkEndMarker();
    };
    Signal2 signal(32, ramp);
    signal.run(element, {32});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], signal.left.data());
    EXPECT_EQ(seen[1], signal.right.data());
    EXPECT_EQ(seen[2], keyLeft.data());
    EXPECT_EQ(seen[3], keyRight.data());
    EXPECT_EQ(start, std::optional<std::uint32_t>(0u));
    EXPECT_EQ(end, std::optional<std::uint32_t>(0u));
}

TEST(ProcessBus, ABlockWithinTheHostSizeAllocatesNothing)
{
    TestableDSPElementWrapper::TestableElementHostImpl host;
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Stereo);
    element.maxLatency = 500;
    element.latency = 63;
    element.chunkLengths.reserve(10000);
    element.offsets.reserve(10000);
    element.PrepareBlockAdapters(64);
    element.SetFixedBlockSize(64);
    element.SetEnabled(true);
    element.Reset();
    Signal2 signal(8192, ramp);
    const std::vector<std::uint32_t> whole{8192}, pieces{5, 500, 1000};
    vt_test::AllocationScope scope;
    for (int round = 0; round < 20; ++round) {
        element.active = round % 3 != 0;
        signal.run(element, whole);
        signal.run(element, pieces);
    }
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(host.GetUsedMemory(), 0u);
}

TEST(ProcessBus, TheAudioSideDoesNotWaitForALockHeldByTheControlSide)
{
    FakeElementHost host;
    TestElement element(&host);
    std::promise<void> locked, release;
    std::thread holder([&] {
        host.lock.criticalSection->enter();
        locked.set_value();
        release.get_future().wait();
        host.lock.criticalSection->leave();
    });
    locked.get_future().wait();
    Signal2 signal(64, ramp);
    signal.run(element, {64});
    release.set_value();
    holder.join();
    // The block was silenced instead of waiting.
    EXPECT_TRUE(element.chunkLengths.empty());
    for (float v : signal.left)
        ASSERT_EQ(v, 0.0f);
}

} // namespace
