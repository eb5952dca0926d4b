// Building blocks shared by the amplifier models: exponential table, oversampling, the stage
// lookup, the parameter ramp and the value-set hand-over.

#include "dsp/amps/AmpOversampler.h"
#include "dsp/amps/AmpRamp.h"
#include "dsp/amps/ExpTable.h"
#include "dsp/amps/PublishedSet.h"
#include "dsp/amps/StageLookup.h"
#include "dsp/amps/tables/ChimeComboIntoA1a.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace OVN::DSP;
namespace WST = OVN::DSP::WaveShapingTables;

TEST(ExpTable, ConversionsAndLimits)
{
    EXPECT_NEAR(pitchToHz(69.0f), 440.0f, 0.05f);
    EXPECT_NEAR(pitchToHz(0.0f), 8.1758f, 0.001f);
    EXPECT_NEAR(pitchToHz(27.0f), 38.891f, 0.005f);
    EXPECT_FLOAT_EQ(dbToGain(0.0f), 1.0f);
    EXPECT_NEAR(dbToGain(-20.0f), 0.1f, 1e-5f);
    EXPECT_EQ(ExpTable::lookup(2400.0f), 1048576.0f);
    EXPECT_EQ(ExpTable::lookup(5000.0f), 1048576.0f);
    EXPECT_EQ(ExpTable::lookup(-0.5f), 0.0f);
    EXPECT_EQ(ExpTable::lookup(-3.0f), 0.0f);
    EXPECT_EQ(ExpTable::lookup(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(ExpTable::entry(1200).value, 1.0f);
    EXPECT_NEAR(hzToPitch(440.0f), 69.0f, 1e-3f);
    EXPECT_EQ(onePoleCoef(1e9f, 1e-3f), 1.0f);
}

TEST(AmpOversampler, ConstantInputAndOutputPassUnchanged)
{
    AmpOversampler o;
    float u[4];
    for (int frame = 0; frame < 8; ++frame) {
        o.upsample(1.0f, u);
        for (int k = 0; k < 4; ++k) {
            if (frame >= 3) {
                EXPECT_FLOAT_EQ(u[k], 1.0f);
            }
            o.store(k, 1.0f);
        }
        const float y = o.decimate();
        if (frame >= 4) {
            EXPECT_FLOAT_EQ(y, 1.0f);
        }
    }
}

TEST(StageLane, ClampsTheIndexAndExtendsTheCurve)
{
    WST::ChimeComboIntoA1a table;
    table.findOperatingPoint(true, 0.81f, 64.6f, 0.0112727275f, true);
    StageLane lane;
    lane.copyFrom(table);
    const auto* d = table.data();
    EXPECT_EQ(lane.lower, -static_cast<float>(table.centreIndex()));
    EXPECT_EQ(lane.upper, 255.0f - table.centreIndex());
    EXPECT_FLOAT_EQ(lane.lookup(lane.upper + 1.0f), d[255].value + d[255].slope);
    EXPECT_FLOAT_EQ(lane.lookup(lane.lower - 2.0f), d[0].value - 2.0f * d[0].slope);
    EXPECT_FLOAT_EQ(lane.lookup(lane.lower), d[0].value);
    // A NaN position reads entry 0 (never outside the table) and stays NaN.
    EXPECT_TRUE(std::isnan(lane.lookup(std::numeric_limits<float>::quiet_NaN())));
}

TEST(AmpRamp, LengthIncrementsAndStates)
{
    AmpRamp<4> ramp;
    ramp.clear();
    ramp.prepare(352800.0f, 512); // 88200 Hz, block 128
    EXPECT_EQ(ramp.lengthBlocks(), 14);
    EXPECT_FLOAT_EQ(ramp.incrementFactor(), 1.0f / 7168.0f);

    ramp.target[0] = 1.0f;
    ramp.target[1] = 1e-9f; // below the snap threshold
    ramp.requestUpdate();
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kTargetSet);
    EXPECT_FALSE(ramp.update());
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kStarted);
    EXPECT_EQ(ramp.current[1], 1e-9f) << "a tiny change snaps";
    EXPECT_TRUE(ramp.isRunning());
    for (int block = 0; block < 14; ++block) {
        for (int i = 0; i < 512; ++i)
            ramp.advance();
        const bool done = ramp.update();
        EXPECT_EQ(done, block == 13);
        if (block == 0) {
            EXPECT_EQ(ramp.state(), AmpRamp<4>::kRamping);
        }
    }
    EXPECT_EQ(ramp.current[0], 1.0f) << "ends exactly on the target";
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kFinished);
    ramp.update();
    EXPECT_EQ(ramp.state(), AmpRamp<4>::kIdle);

    ramp.prepare(4000.0f, 512); // shorter than two blocks: one block
    EXPECT_EQ(ramp.lengthBlocks(), 1);
}

TEST(PublishedSet, ReaderSeesOnlyWholeNewestSets)
{
    struct Set {
        int a, b;
    };
    PublishedSet<Set> s;
    EXPECT_EQ(s.take(), nullptr);
    s.publish({1, 1});
    s.publish({2, 2});
    const Set* got = s.take();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->a, 2);
    EXPECT_EQ(got->b, 2);
    EXPECT_EQ(s.take(), nullptr) << "nothing new";
    for (int i = 3; i < 10; ++i) {
        s.publish({i, i});
        const Set* next = s.take();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->a, i);
    }
}
