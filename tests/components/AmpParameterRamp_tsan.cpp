// The smoother's hand-over of new targets from writer threads to the audio thread: no data
// race, and the last target written is the one the lanes end at.

#include "engine/dsp/ParameterRamp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(AmpParameterRampThreads, LastTargetWrittenIsReached)
{
    constexpr int kBlock = 16;
    constexpr int kWrites = 20000;
    OVN::DSP::ParameterRamp<8> ramp;
    ramp.setLength(2, kBlock);
    std::atomic<int> writersDone{0};

    std::thread audio([&] {
        while (writersDone.load(std::memory_order_acquire) < 2) {
            for (int i = 0; i < kBlock; ++i)
                ramp.advanceSample();
            ramp.updateBlock();
        }
    });
    std::vector<std::thread> writers;
    for (int lane : {1, 6}) {
        writers.emplace_back([&, lane] {
            for (int i = 1; i <= kWrites; ++i)
                ramp.setTarget(lane, static_cast<float>(i));
            writersDone.fetch_add(1, std::memory_order_release);
        });
    }
    for (auto& writer : writers)
        writer.join();
    audio.join();

    // Every writer is done: a few more blocks settle the lanes.
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < kBlock; ++i)
            ramp.advanceSample();
        ramp.updateBlock();
    }
    EXPECT_EQ(ramp.target(1), static_cast<float>(kWrites));
    EXPECT_EQ(ramp.target(6), static_cast<float>(kWrites));
    EXPECT_EQ(ramp.current(1), static_cast<float>(kWrites));
    EXPECT_EQ(ramp.current(6), static_cast<float>(kWrites));
    EXPECT_EQ(ramp.state(), OVN::DSP::ParameterRamp<8>::kIdle);
}
