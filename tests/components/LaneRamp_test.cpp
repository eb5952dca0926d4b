// The lane smoother of the dynamics and equaliser effects: ramp lengths from rate and block,
// the state sequence of a ramp, tiny changes that jump, a change during a ramp that starts
// from where the lanes are, and jumps requested from another thread.

#include "components/dynamics/dsp/LaneRamp.h"

#include <gtest/gtest.h>

using OVN::DSP::LaneRamp;

namespace {

using Ramp = LaneRamp<8>;

// Runs one block: the per-sample advance, then the block's update. True when a ramp ended.
bool block(Ramp& ramp, int frames)
{
    for (int i = 0; i < frames; ++i)
        ramp.advance();
    return ramp.update();
}

} // namespace

TEST(LaneRamp, LengthIsTwentyMillisecondsInWholeBlocks)
{
    struct Case {
        float rate;
        int block;
        float seconds;
        int length;
    };
    const Case cases[] = {
        {88200.0f, 128, 0.02f, 14}, {96000.0f, 128, 0.02f, 15}, {176400.0f, 128, 0.02f, 28},
        {9600.0f, 128, 0.02f, 2},   {6000.0f, 128, 0.02f, 1},   {1000.0f, 128, 0.02f, 1},
        {88200.0f, 128, 0.05f, 34},
    };
    for (const Case& k : cases) {
        Ramp ramp;
        ramp.prepare(k.rate, k.block, k.seconds);
        EXPECT_EQ(ramp.length, k.length) << k.rate << " " << k.seconds;
        EXPECT_FLOAT_EQ(ramp.inverse, 1.0f / static_cast<float>(k.block * k.length));
    }
}

TEST(LaneRamp, RampsInStraightLinesThroughItsStates)
{
    Ramp ramp;
    ramp.clear();
    ramp.prepare(96000.0f, 128);
    ramp.setTarget(0, 1.0f);
    ramp.setTarget(3, -2.0f);
    ramp.markPending();
    EXPECT_EQ(ramp.state(), Ramp::kTargetsChanged);
    EXPECT_FALSE(block(ramp, 128));
    EXPECT_EQ(ramp.state(), Ramp::kStarted);
    EXPECT_TRUE(ramp.ramping);
    for (int b = 1; b < ramp.length; ++b) {
        EXPECT_FALSE(block(ramp, 128)) << b;
        EXPECT_EQ(ramp.state(), Ramp::kRamping);
        // Single-precision steps summed over the samples of the ramp.
        EXPECT_NEAR(ramp.current[0], static_cast<float>(b) / ramp.length, 5e-5f);
        EXPECT_NEAR(ramp.current[3], -2.0f * static_cast<float>(b) / ramp.length, 5e-5f);
    }
    EXPECT_TRUE(block(ramp, 128));
    EXPECT_EQ(ramp.state(), Ramp::kEnded);
    EXPECT_EQ(ramp.current[0], 1.0f);
    EXPECT_EQ(ramp.current[3], -2.0f);
    EXPECT_FALSE(ramp.ramping);
    EXPECT_FALSE(block(ramp, 128));
    EXPECT_EQ(ramp.state(), Ramp::kIdle);
}

TEST(LaneRamp, TinyChangesJumpAtOnce)
{
    Ramp ramp;
    ramp.clear();
    ramp.prepare(88200.0f, 128);
    // Squared per-sample step of (3e-5 / 1792)^2 = 2.8e-16, below 1e-15.
    ramp.setTarget(2, 3e-5f);
    ramp.markPending();
    EXPECT_TRUE(ramp.update());
    EXPECT_EQ(ramp.state(), Ramp::kEnded);
    EXPECT_EQ(ramp.current[2], 3e-5f);
    EXPECT_FALSE(ramp.ramping);
}

TEST(LaneRamp, ChangeDuringARampStartsFromTheCurrentValues)
{
    Ramp ramp;
    ramp.clear();
    ramp.prepare(88200.0f, 128);
    ramp.setTarget(1, 1.0f);
    ramp.markPending();
    for (int b = 0; b < 8; ++b)
        block(ramp, 128);
    const float reached = ramp.current[1];
    EXPECT_GT(reached, 0.3f);
    EXPECT_LT(reached, 0.7f);
    ramp.setTarget(1, 0.0f);
    ramp.markPending();
    EXPECT_FALSE(ramp.update());
    EXPECT_EQ(ramp.state(), Ramp::kStarted);
    EXPECT_NEAR(ramp.step[1], -reached / (128.0f * ramp.length), 1e-9f);
    for (int b = 1; b <= ramp.length; ++b)
        block(ramp, 128);
    EXPECT_EQ(ramp.current[1], 0.0f);
}

// A jump goes to the target of the time it was requested; a target written afterwards ramps
// from there.
TEST(LaneRamp, RequestedJumpsTakeTheTargetOfTheirTime)
{
    Ramp ramp;
    ramp.clear();
    ramp.prepare(88200.0f, 128);
    ramp.setTarget(4, 0.25f);
    ramp.setTarget(5, 0.5f);
    ramp.requestJump(Ramp::laneBit(4));
    ramp.setTarget(4, 1.0f);
    ramp.markPending();
    EXPECT_EQ(ramp.current[4], 0.0f);
    ramp.applyJumps();
    EXPECT_EQ(ramp.current[4], 0.25f);
    EXPECT_EQ(ramp.current[5], 0.0f);
    EXPECT_FALSE(ramp.update());
    EXPECT_NEAR(ramp.step[4], 0.75f / (128.0f * ramp.length), 1e-9f);
    // A jump during a ramp moves the lanes at once; the ramp counts on with nothing to move.
    ramp.requestJump();
    EXPECT_FALSE(ramp.update());
    EXPECT_EQ(ramp.current[4], 1.0f);
    EXPECT_EQ(ramp.current[5], 0.5f);
    EXPECT_EQ(ramp.step[4], 0.0f);
}
