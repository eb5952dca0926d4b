// Parameter changes crossing between a control thread and an audio thread, under
// ThreadSanitizer: controller-side sets travel as commands while blocks run, and changes the
// element makes on the audio side come back through DispatchParamChanges.

#include "support/ParamElement.h"

#include "support/ActiveTestableHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using DSP::ElementThreadID;
using tdsp_test::ParamElement;

TEST(ParamDispatchThreads, ControllerSetsMeetAudioSideChanges)
{
    tdsp_test::ActiveTestableHost host;
    ParamElement element(&host);
    std::atomic<float> gain{0.0f};
    std::atomic<unsigned int> blocksSeen{0};
    std::atomic<float> gainAtAudioSetter{-1.0f};
    element.registerAtomicFloatParam(0, "Gain", {0.0f, 1000.0f}, 0.0f, &gain,
                                     [&](float v) { gainAtAudioSetter.store(v, std::memory_order_relaxed); }, {});
    element.registerAtomicEnumParam(1, "Blocks", {0, 1u << 30}, 0, nullptr, &blocksSeen, {}, {});
    element.completeParamRegistration();

    // The element counts its blocks in a parameter of its own, on the audio side.
    unsigned int blockCount = 0;
    element.onProcess = [&] { element.setUIntParamValue(ElementThreadID::Audio, 1, ++blockCount); };

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(64, 0.0f), right(64, 0.0f);
        float* channels[] = {left.data(), right.data()};
        while (!stop.load(std::memory_order_acquire)) {
            element.Process(64, channels);
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    constexpr int kRounds = 300;
    unsigned int lastBlocks = 0;
    bool neverReverted = true;
    bool monotonic = true;
    for (int round = 1; round <= kRounds; ++round) {
        ASSERT_TRUE(element.SetParamValue(ElementThreadID::Controller, "Gain", DSP::ParamValue(float(round))));
        element.ServiceCommands();
        element.DispatchParamChanges();
        // A command still on its way keeps the storage's older value from coming back.
        neverReverted = neverReverted && element.getFloatParamValue(ElementThreadID::Controller, 0) == float(round);
        const unsigned int seen = element.getUIntParamValue(ElementThreadID::Controller, 1);
        monotonic = monotonic && seen >= lastBlocks;
        lastBlocks = seen;
        const long before = blocks.load(std::memory_order_acquire);
        while (blocks.load(std::memory_order_acquire) == before)
            std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    // This thread is the audio side now: one more block runs whatever is still queued.
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    float* channels[] = {left.data(), right.data()};
    element.Process(64, channels);
    element.ServiceCommands();
    element.DispatchParamChanges();

    EXPECT_TRUE(neverReverted);
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(gain.load(), float(kRounds));
    EXPECT_EQ(gainAtAudioSetter.load(), float(kRounds));
    EXPECT_EQ(element.getFloatParamValue(ElementThreadID::Controller, 0), float(kRounds));
    EXPECT_EQ(element.getUIntParamValue(ElementThreadID::Controller, 1), blockCount);
    EXPECT_GE(blockCount, unsigned(kRounds));
}

} // namespace
