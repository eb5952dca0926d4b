// The block-rate coefficient smoother of the drive and filter DSPs: glide length, negligible
// changes taken at once, the state sequence of a glide, and the end of a glide reported once.

#include "engine/dsp/CoefficientRamp.h"

#include <gtest/gtest.h>

using Ramp = OVN::DSP::CoefficientRamp<4>;

TEST(DriveCoefficientRamp, LengthIsTwentyMillisecondsInBlocksAtLeastOne)
{
    struct Case {
        float rate;
        int block;
        int blocks;
    };
    const Case cases[] = {{48000.0f, 128, 8}, {44100.0f, 64, 14}, {96000.0f, 128, 15},
                          {48000.0f, 512, 2}, {48000.0f, 1024, 1}, {8000.0f, 4096, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Ramp::lengthInBlocks(c.rate, c.block), c.blocks) << c.rate << " / " << c.block;
}

TEST(DriveCoefficientRamp, NegligibleStepsJumpAndOthersGlideThenRest)
{
    Ramp ramp;
    ramp.clear();
    ramp.setLength(8, 128);
    // Per-step increment = change / 1024; its square is compared with 1e-15.
    ramp.setTarget(0, 1e-5f);  // increment 9.8e-9: taken at once
    ramp.setTarget(1, 1e-3f);  // increment 9.8e-7: glides
    ramp.markChanged();
    EXPECT_EQ(ramp.state(), Ramp::kTargetChanged);
    EXPECT_FALSE(ramp.update());
    EXPECT_EQ(ramp.state(), Ramp::kStarted);
    EXPECT_EQ(ramp.current(0), 1e-5f);
    EXPECT_EQ(ramp.increment(0), 0.0f);
    EXPECT_FLOAT_EQ(ramp.increment(1), 1e-3f / 1024.0f);
    EXPECT_TRUE(ramp.isActive());

    int ended = 0;
    for (int block = 1; block <= 8; ++block) {
        if (ramp.update())
            ++ended;
        if (block == 1) {
            EXPECT_EQ(ramp.state(), Ramp::kRamping);
        }
    }
    EXPECT_EQ(ended, 1) << "the glide ends once, after eight blocks";
    EXPECT_EQ(ramp.state(), Ramp::kFinished);
    EXPECT_EQ(ramp.current(1), 1e-3f);
    EXPECT_FALSE(ramp.isActive());
    // Idle: counting on below zero ends nothing more.
    for (int block = 0; block < 20; ++block)
        EXPECT_FALSE(ramp.update());
    EXPECT_LT(ramp.blocksLeft(), 0);

    // Nothing moving at all: the update at once reports the rest.
    ramp.markChanged();
    EXPECT_TRUE(ramp.update());
    EXPECT_EQ(ramp.state(), Ramp::kFinished);
}
