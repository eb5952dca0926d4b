// The tempo-sync unit and its tap detector: note values at a tempo and their texts, the
// free-mode curves of a period knob, switching between free and synced without a jump, and
// the tap sequences that are kept or restarted.

#include "dsp/tempo/SyncHelper.h"
#include "dsp/tempo/TempoTap.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

using OVN::DSP::SyncHelper;
using OVN::DSP::TempoTap;

namespace {

// A delay-time unit: the knob sets a period from 1 ms to 2000 ms on a square curve, synced
// from "1/32" to "1/1".
void configureTime(SyncHelper& sync)
{
    sync.setInverted(true);
    sync.setRange(0.5, 1000.0);
    sync.setValueCurve(SyncHelper::kReciprocalPower, 2.0);
    sync.setSyncRange(13, 28);
}

double periodMs(const SyncHelper& sync) { return 1000.0 / sync.rate(); }

} // namespace

TEST(SyncHelper, NoteValuesAtTheTempoAndTheirTexts)
{
    struct Case {
        int index;
        const char* text;
        double msAt120;
    };
    const Case cases[] = {
        {1, "1/512", 3.90625},    {13, "1/32", 62.5},     {14, "1/16T", 250.0 / 3.0}, {15, "1/32.", 93.75},
        {16, "1/16", 125.0},      {22, "1/4", 500.0},     {23, "1/2T", 2000.0 / 3.0}, {24, "1/4.", 750.0},
        {26, "1/1T", 4000.0 / 3}, {27, "1/2.", 1500.0},   {28, "1/1", 2000.0},        {30, "1/1.", 3000.0},
        {38, "16/1T", 64000.0 / 3}, {39, "8/1.", 24000.0},
    };
    SyncHelper sync;
    sync.setRange(0.01, 1000.0);
    sync.setSyncEnabled(true);
    sync.setTempo(120.0);
    for (const Case& c : cases) {
        EXPECT_STREQ(SyncHelper::noteValueText(c.index), c.text);
        // The dotted factor is the single-precision 2/3.
        EXPECT_NEAR(1000.0 / sync.rateFromSyncIndex(c.index), c.msAt120, 1e-7 * c.msAt120) << c.index;
    }
    EXPECT_STREQ(SyncHelper::noteValueText(0), "Error!");
    EXPECT_STREQ(SyncHelper::noteValueText(40), "Error!");
    sync.setTempo(100.0);
    EXPECT_NEAR(1000.0 / sync.rateFromSyncIndex(22), 600.0, 1e-9);
}

TEST(SyncHelper, PeriodKnobCurvesInFreeMode)
{
    SyncHelper time;
    configureTime(time);
    SyncHelper pre;
    pre.setInverted(true);
    pre.setRange(0.5, FLT_MAX);
    pre.setValueCurve(SyncHelper::kReciprocal, 1.0);
    struct Case {
        double knob;
        double timeMs;
        double preMs;
    };
    for (const Case& c : {Case{0.0, 1.0, 0.0}, Case{0.25, 125.9375, 500.0}, Case{0.5, 500.75, 1000.0},
                          Case{1.0, 2000.0, 2000.0}}) {
        time.setNormalizedValue(c.knob);
        pre.setNormalizedValue(c.knob);
        EXPECT_NEAR(periodMs(time), c.timeMs, 1e-9) << c.knob;
        EXPECT_NEAR(periodMs(pre), c.preMs, 1e-9) << c.knob;
        // The knob reads back what was set; a rate set directly finds the same knob.
        EXPECT_DOUBLE_EQ(time.getValue(SyncHelper::kKnob), c.knob);
        time.setValue(1000.0 / c.timeMs);
        EXPECT_NEAR(time.knob(), c.knob, 1e-12);
    }
    time.setNormalizedValue(0.5);
    EXPECT_EQ(time.formatPeriodMs(0.5), " 501 ms");
    EXPECT_EQ(time.formatValue(0.5), "2.00 Hz");
    EXPECT_NEAR(time.getValue(SyncHelper::kMidiNote), 69.0 + 12.0 * std::log2(time.rate() / 440.0), 1e-12);
    // Rates outside the range are clamped.
    time.setValue(5000.0);
    EXPECT_DOUBLE_EQ(time.rate(), 1000.0);
    EXPECT_DOUBLE_EQ(time.knob(), 0.0);
}

TEST(SyncHelper, SwitchingSyncKeepsTheTimeUntilTheKnobOrTempoMoves)
{
    SyncHelper sync;
    configureTime(sync);
    sync.setNormalizedValue(0.5); // 500.75 ms
    sync.setSyncEnabled(true);
    EXPECT_NEAR(periodMs(sync), 500.75, 1e-9) << "the rate is kept";
    EXPECT_DOUBLE_EQ(sync.knob(), 9.5 / 16.0) << "centre of the step of 1/4, the nearest note";
    EXPECT_EQ(sync.formatValue(sync.knob()), "1/4");

    sync.setTempo(100.0);
    EXPECT_NEAR(periodMs(sync), 600.0, 1e-9) << "a tempo re-applies the knob";

    struct Case {
        double knob;
        int index;
        double msAt100;
    };
    for (const Case& c : {Case{0.0, 13, 75.0}, Case{0.6, 22, 600.0}, Case{0.999, 28, 2400.0}, Case{1.0, 28, 2400.0}}) {
        sync.setNormalizedValue(c.knob);
        EXPECT_EQ(sync.syncIndexForKnob(c.knob), c.index) << c.knob;
        EXPECT_NEAR(periodMs(sync), c.msAt100, 1e-9) << "synced notes are not clamped";
    }

    // Back to free: 2400 ms is clamped into the free range, the knob goes to its end.
    sync.setSyncEnabled(false);
    EXPECT_NEAR(periodMs(sync), 2000.0, 1e-9);
    EXPECT_DOUBLE_EQ(sync.knob(), 1.0);
    sync.setTempo(60.0);
    EXPECT_NEAR(periodMs(sync), 2000.0, 1e-9) << "free mode only stores the tempo";
    EXPECT_DOUBLE_EQ(sync.beatsPerSecond(), 1.0);
}

TEST(SyncHelper, EndsOfTheSyncedKnobAreExact)
{
    SyncHelper sync;
    configureTime(sync);
    sync.setSyncEnabled(true);
    sync.setValue(1000.0 / 62.5);
    EXPECT_DOUBLE_EQ(sync.knob(), 0.0);
    sync.setValue(0.5);
    EXPECT_DOUBLE_EQ(sync.knob(), 1.0);
}

TEST(TempoTap, SequencesKeptAndRestarted)
{
    struct Case {
        const char* what;
        std::vector<int64_t> taps;
        int count;
        double averageMs;
    };
    const Case cases[] = {
        {"two taps", {1000, 1400}, 2, 400.0},
        {"one tap has no tempo", {1000}, 1, 0.0},
        {"3000 ms is still 20 BPM", {0, 3000}, 2, 3000.0},
        {"a second tap after more than 3000 ms starts again", {0, 3001}, 1, 0.0},
        {"steady taps", {0, 500, 1000, 1500}, 4, 500.0},
        {"a faster tap is kept", {0, 500, 900}, 3, 450.0},
        {"4 % slower is kept", {0, 500, 1040}, 3, 520.0},
        {"6 % slower starts again", {0, 500, 1060}, 1, 0.0},
        {"a long pause starts again", {0, 500, 1000, 5000, 5300}, 2, 300.0},
    };
    for (const Case& c : cases) {
        TempoTap tap(20.0);
        for (int64_t t : c.taps)
            tap.tapAt(t);
        EXPECT_EQ(tap.tapCount(), c.count) << c.what;
        EXPECT_DOUBLE_EQ(tap.averageIntervalMs(), c.averageMs) << c.what;
        EXPECT_EQ(tap.hasTempo(), c.count > 1) << c.what;
    }
}

namespace {
int64_t g_nowMs = 0;
int64_t fakeClock() { return g_nowMs; }
} // namespace

TEST(SyncHelper, TapSetsThePeriodOnPressesOnly)
{
    SyncHelper sync;
    configureTime(sync);
    sync.setNormalizedValue(0.5);
    sync.tapDetector().setClock(&fakeClock);
    for (int64_t t : {10000, 10400}) {
        g_nowMs = t;
        sync.tap(true);
        g_nowMs = t + 50;
        sync.tap(false);
    }
    EXPECT_NEAR(periodMs(sync), 400.0, 1e-9);
    EXPECT_NEAR(sync.knob(), std::sqrt(399.0 / 1999.0), 1e-12);
    // Whole milliseconds: 3 intervals over 1001 ms give 333 ms.
    g_nowMs = 10733;
    sync.tap(true);
    g_nowMs = 11001;
    sync.tap(true);
    EXPECT_NEAR(periodMs(sync), 333.0, 1e-9);
    // In sync mode a tap is clamped to the synced range (1 ms at the fast end).
    sync.setSyncEnabled(true);
    TempoTap& detector = sync.tapDetector();
    detector.clear();
    g_nowMs = 20000;
    sync.tap(true);
    sync.tap(true);
    EXPECT_EQ(detector.tapCount(), 2);
    EXPECT_NEAR(periodMs(sync), 333.0, 1e-9) << "an average below 1 ms sets nothing";
}
