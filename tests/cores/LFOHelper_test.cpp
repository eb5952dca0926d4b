// The tempo-syncable LFO phase: its increment from rate and sample rate, the catch-up with the
// song position by gliding or jumping, and the wrap of the glide distance.

#include "dsp/tempo/LFOHelper.h"

#include <gtest/gtest.h>

#include <cmath>

using OVN::DSP::LFOHelper;

namespace {

// Free 2..7 Hz, synced 1/32 .. 2/1 at 120 bpm, as the combo amp's tremolo.
void setUp(LFOHelper& lfo, double rate)
{
    lfo.setRanges(1.0 / 24.0, 2.0, 80.0, 7.0);
    lfo.setSyncRange(13, 31);
    lfo.setValueCurve(OVN::DSP::SyncHelper::kLinear, 2.0);
    lfo.setSampleRate(rate);
    lfo.setTempo(120.0);
}

TEST(LFOHelper, IncrementFollowsRateAndSampleRate)
{
    LFOHelper lfo;
    setUp(lfo, 1.0);
    lfo.setNormalizedValue(0.6);
    EXPECT_DOUBLE_EQ(lfo.rate(), 5.0);
    EXPECT_DOUBLE_EQ(lfo.phaseIncrement(), 10.0);
    lfo.setSampleRate(88200.0);
    EXPECT_DOUBLE_EQ(lfo.phaseIncrement(), 10.0 / 88200.0);
    // One cycle is 2 units of phase in [-1, 1).
    double phase = 0.0;
    for (int i = 0; i < 88200; ++i) {
        phase = lfo.advance();
        ASSERT_GE(phase, -1.0);
        ASSERT_LT(phase, 1.0);
    }
    EXPECT_NEAR(phase, 0.0, 1e-9) << "five whole cycles in one second";
}

TEST(LFOHelper, SongPositionGlidesOrJumpsToItsPhase)
{
    for (bool glide : {true, false}) {
        LFOHelper lfo(glide);
        setUp(lfo, 88200.0);
        lfo.setSyncEnabled(true);
        lfo.setNormalizedValue(1.0 - (22.0 - 13.0 + 0.5) / 19.0); // index 22: a quarter note
        ASSERT_DOUBLE_EQ(lfo.rate(), 2.0);
        ASSERT_DOUBLE_EQ(lfo.cyclesPerBeat(), 1.0);
        lfo.setPhaseFromSongPosition(0.25, false);
        EXPECT_EQ(lfo.phase(), 0.0) << "not while stopped";
        lfo.setPhaseFromSongPosition(0.25, true); // target 2 x 0.25 = 0.5
        if (!glide) {
            EXPECT_DOUBLE_EQ(lfo.phase(), 0.5);
            continue;
        }
        EXPECT_TRUE(lfo.isGliding());
        EXPECT_NEAR(lfo.glideStepsLeft(), 2500, 1);
        const int steps = lfo.glideStepsLeft();
        for (int i = 0; i < steps; ++i)
            lfo.advance();
        EXPECT_FALSE(lfo.isGliding());
        EXPECT_NEAR(lfo.phase(), 0.5 + steps * lfo.phaseIncrement(), 1e-9);
    }
}

TEST(LFOHelper, GlideTakesTheShortWayRound)
{
    LFOHelper lfo;
    setUp(lfo, 88200.0);
    lfo.setSyncEnabled(true);
    lfo.setNormalizedValue(1.0 - (22.0 - 13.0 + 0.5) / 19.0);
    lfo.setPhase(0.9);
    lfo.setPhaseFromSongPosition(0.55, true); // target 1.1 - 2 = -0.9: distance -1.8 becomes +0.2
    EXPECT_NEAR(lfo.remainingGlide(), 0.2, 1e-9);
    EXPECT_NEAR(lfo.glideStepsLeft(), 1000, 1);
    lfo.setSyncEnabled(false);
    EXPECT_FALSE(lfo.isGliding()) << "leaving sync ends the glide";
}

} // namespace
