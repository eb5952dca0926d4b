// Block-rate parameter smoother: ramp start and end, snapping of steps below float
// resolution, restart from the value reached, jump to targets, alignment.

#include "engine/dsp/ParameterRamp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using OVN::DSP::ParameterRamp;
using Ramp4 = ParameterRamp<4>;

namespace {

// Runs one block of samples and then the block update, as the stereo wrapper does.
int32_t runBlock(Ramp4& ramp, int block)
{
    for (int i = 0; i < block; ++i)
        ramp.advanceSample();
    return ramp.updateBlock();
}

} // namespace

TEST(AmpParameterRamp, ConstructionZeroesAlignedLanes)
{
    ParameterRamp<12> ramp;
    for (int lane = 0; lane < 12; ++lane) {
        EXPECT_EQ(ramp.current(lane), 0.0f);
        EXPECT_EQ(ramp.delta(lane), 0.0f);
        EXPECT_EQ(ramp.target(lane), 0.0f);
    }
    EXPECT_EQ(ramp.state(), Ramp4::kIdle);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ramp.currentLanes()) % 64, 0u);
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kIdle) << "nothing pending: nothing changes";
    EXPECT_EQ(ramp.current(3), 0.0f);
    ramp.releaseBuffers();
    ramp.releaseBuffers(); // the destructor frees again without harm
}

TEST(AmpParameterRamp, LengthInBlocks)
{
    const struct {
        float seconds, rate;
        int block, blocks;
    } cases[] = {{0.02f, 88200.0f, 128, 14}, {0.02f, 176399.0f, 128, 28}, {0.02f, 48000.0f, 128, 8},
                 {0.02f, 8000.0f, 128, 1},   {0.02f, 4000.0f, 128, 1},   {0.0f, 48000.0f, 64, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Ramp4::lengthInBlocks(c.seconds, c.rate, c.block), c.blocks) << c.rate;
}

TEST(AmpParameterRamp, RampReachesTargetAtTheLastSample)
{
    Ramp4 ramp;
    ramp.setLength(1, 128);
    ramp.setNow(0, 1.0f);
    ramp.setTarget(0, 0.0f);
    EXPECT_EQ(ramp.state(), Ramp4::kTargetSet);
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kStarted);
    EXPECT_TRUE(ramp.isRamping());
    for (int i = 0; i < 127; ++i) {
        ramp.advanceSample();
        ASSERT_GT(ramp.current(0), 0.0f) << i;
        ASSERT_NEAR(ramp.current(0), 1.0f - (i + 1) / 128.0f, 1e-6f);
    }
    ramp.advanceSample();
    EXPECT_EQ(ramp.current(0), 0.0f) << "reached at the 128th sample";
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kFinished);
    EXPECT_FALSE(ramp.isRamping());
    EXPECT_EQ(ramp.delta(0), 0.0f);
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kIdle);
}

TEST(AmpParameterRamp, StatesOverAMultiBlockRamp)
{
    Ramp4 ramp;
    ramp.setLength(3, 16);
    ramp.setTarget(2, 4.0f);
    const int32_t expected[] = {Ramp4::kStarted, Ramp4::kRamping, Ramp4::kRamping, Ramp4::kFinished, Ramp4::kIdle};
    EXPECT_EQ(ramp.updateBlock(), expected[0]);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(runBlock(ramp, 16), expected[i]) << i;
    EXPECT_EQ(ramp.current(2), 4.0f);
    EXPECT_EQ(ramp.start(2), 4.0f);
}

TEST(AmpParameterRamp, EqualTargetsGiveNoRampAndTinyStepsSnap)
{
    // A lane whose step is below the float spacing at its value takes the target at once;
    // the block still counts as a ramp start because the change was not zero.
    const struct {
        float from, to;
        int32_t state;
        bool moves;
    } cases[] = {
        {0.5f, 0.5f, Ramp4::kFinished, false},
        {1.0f, std::nextafter(1.0f, 0.0f), Ramp4::kStarted, false},
        {1024.0f, std::nextafter(1024.0f, 0.0f), Ramp4::kStarted, false},
        {0.0f, 1e-30f, Ramp4::kStarted, true}, // from 0 never snaps
        {0.25f, 0.75f, Ramp4::kStarted, true},
    };
    for (const auto& c : cases) {
        Ramp4 ramp;
        ramp.setLength(2, 8);
        ramp.setNow(1, c.from);
        ramp.setTarget(1, c.to);
        EXPECT_EQ(ramp.updateBlock(), c.state) << c.from << " -> " << c.to;
        if (c.moves) {
            EXPECT_NE(ramp.delta(1), 0.0f);
        } else {
            EXPECT_EQ(ramp.delta(1), 0.0f) << c.from << " -> " << c.to;
            EXPECT_EQ(ramp.current(1), c.to);
            EXPECT_EQ(ramp.start(1), c.to);
        }
    }
}

TEST(AmpParameterRamp, SnappedLaneBesideARampingLane)
{
    Ramp4 ramp;
    ramp.setLength(1, 4);
    ramp.setNow(0, 1.0f);
    ramp.setNow(1, 1.0f);
    ramp.setTarget(0, std::nextafter(1.0f, 0.0f));
    ramp.setTarget(1, 2.0f);
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kStarted);
    EXPECT_EQ(ramp.delta(0), 0.0f);
    EXPECT_EQ(ramp.delta(1), 1.0f);
}

TEST(AmpParameterRamp, NewTargetDuringARampRestartsFromTheValueReached)
{
    Ramp4 ramp;
    ramp.setLength(4, 10);
    ramp.setTarget(0, 1.0f);
    ramp.updateBlock();
    runBlock(ramp, 10);
    runBlock(ramp, 10); // half way
    for (int i = 0; i < 10; ++i)
        ramp.advanceSample();
    const float reached = ramp.current(0);
    EXPECT_NEAR(reached, 0.75f, 1e-6f);
    ramp.setTarget(0, 0.0f);
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kStarted);
    EXPECT_EQ(ramp.start(0), reached);
    EXPECT_EQ(ramp.countdown(), 4) << "the full length again";
    for (int b = 0; b < 4; ++b)
        runBlock(ramp, 10);
    EXPECT_EQ(ramp.current(0), 0.0f);
}

TEST(AmpParameterRamp, TargetWrittenWhileRampingIsTakenAtTheNextUpdate)
{
    Ramp4 ramp;
    ramp.setLength(1, 8);
    ramp.setTarget(0, 1.0f);
    ramp.updateBlock();
    for (int i = 0; i < 4; ++i)
        ramp.advanceSample();
    ramp.setTarget(3, 2.0f);
    EXPECT_EQ(ramp.updateBlock(), Ramp4::kStarted);
    EXPECT_EQ(ramp.start(0), 0.5f) << "lane 0 restarts from the value reached";
    EXPECT_EQ(ramp.target(3), 2.0f);
    runBlock(ramp, 8);
    EXPECT_EQ(ramp.current(0), 1.0f);
    EXPECT_EQ(ramp.current(3), 2.0f);
}

TEST(AmpParameterRamp, JumpToTargetsEndsTheRampAtOnce)
{
    Ramp4 ramp;
    ramp.setLength(10, 32);
    ramp.setTarget(0, 1.0f);
    ramp.updateBlock();
    ramp.advanceSample();
    ramp.jumpToTargets();
    EXPECT_EQ(ramp.current(0), 1.0f);
    EXPECT_EQ(ramp.delta(0), 0.0f);
    EXPECT_FALSE(ramp.isRamping());
    EXPECT_EQ(ramp.state(), Ramp4::kFinished);
}
