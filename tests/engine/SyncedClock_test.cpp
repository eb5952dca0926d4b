#include "engine/ab/MusicalPosition.h"
#include "engine/ab/SyncedClock.h"
#include "engine/ab/TransportInfo.h"

#include "platform/AtomicRegularAllocator.h"
#include "support/EngineTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OVN::AB;

namespace {

constexpr uint32_t kTicks = MusicalPosition::kTicksPerBeat;
// At 120 beats per minute and 44100 Hz one beat lasts 22050 frames.
constexpr uint32_t kFramesPerBeat = 22050;

MusicalPosition beatsAndTicks(int32_t beats, uint32_t ticks) { return MusicalPosition(beats, ticks); }

TransportInfo playingAt(const MusicalPosition& position) {
    TransportInfo info;
    info.flags = TransportInfo::kPlaying | TransportInfo::kTempoAndSignatureValid;
    info.position = position;
    return info;
}

TEST(MusicalPosition, FixedPointOfBeats) {
    struct Case {
        double beats;
        int32_t whole;
        uint32_t ticks;
    };
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const Case cases[] = {
        {0.0, 0, 0},
        {1.5, 1, 120000},
        {-0.5, -1, 120000},
        {-2.25, -3, 180000},
        {0.99999999999, 1, 0},          // rounding carries into the beats
        {-1e-12, 0, 0},
        {std::nan(""), kMin, 0},
        {-3e9, kMin, 0},
        {double(kMin), kMin, 0},
        {3e9, kMax, 0},
        {double(kMax), kMax, 0},
        {double(kMax) - 0.0000001, kMax, 0}, // carry at the top of the range
    };
    for (const Case& c : cases) {
        const MusicalPosition p = MusicalPosition::fromBeats(c.beats);
        EXPECT_EQ(p.beats, c.whole) << c.beats;
        EXPECT_EQ(p.ticks, c.ticks) << c.beats;
    }
}

TEST(MusicalPosition, DifferencesBorrowAndOrderIsBeatsThenTicks) {
    EXPECT_DOUBLE_EQ(beatsAndTicks(2, 1000).beatsSince(beatsAndTicks(1, 2000)), 1.0 - 1000.0 / kTicks);
    EXPECT_DOUBLE_EQ(beatsAndTicks(5, 0).beatsSince(beatsAndTicks(5, 0)), 0.0);
    EXPECT_DOUBLE_EQ(beatsAndTicks(1, 0).beatsSince(beatsAndTicks(3, 120000)), -2.5);
    EXPECT_LT(beatsAndTicks(-1, 239999), beatsAndTicks(0, 0));
    EXPECT_LT(beatsAndTicks(3, 5), beatsAndTicks(3, 6));
    EXPECT_EQ(beatsAndTicks(3, 5), beatsAndTicks(3, 5));
    EXPECT_DOUBLE_EQ(beatsAndTicks(3, 60000).position, 3.25);
}

class SyncedClockTest : public testing::Test {
protected:
    EngineTest::TestHost host{2, 2}; // internal rate 44100
    SyncedClock clock{&host, 120.0f};
    OVN::GP::Atomic::RegularAllocator pool{sizeof(EventNode), 1000, 1000};
    EventList list{pool};
};

TEST_F(SyncedClockTest, HostPositionCloseToThePredictionIsJitter) {
    clock.update(playingAt(beatsAndTicks(0, 0)), kFramesPerBeat, false);
    EXPECT_TRUE(clock.isPlaying());
    EXPECT_EQ(clock.endPosition(), beatsAndTicks(1, 0));
    EXPECT_EQ(clock.expectedPosition(), beatsAndTicks(1, 0));
    EXPECT_EQ(clock.frameCount(), kFramesPerBeat);

    // 0.04 beat late: the predicted position stands.
    clock.update(playingAt(beatsAndTicks(1, 9600)), kFramesPerBeat, false);
    EXPECT_EQ(clock.currentPosition(), beatsAndTicks(1, 0));
    // The next prediction follows from the host's position.
    EXPECT_EQ(clock.expectedPosition(), beatsAndTicks(2, 9600));

    // 0.04 beat early is jitter as well.
    clock.update(playingAt(beatsAndTicks(2, 0)), kFramesPerBeat, false);
    EXPECT_EQ(clock.currentPosition(), beatsAndTicks(2, 9600));

    // 10100 ticks away: the host's position is taken.
    clock.update(playingAt(beatsAndTicks(3, 10100)), kFramesPerBeat, false);
    EXPECT_EQ(clock.currentPosition(), beatsAndTicks(3, 10100));

    // A jump of a whole beat with few ticks is no jitter either.
    clock.update(playingAt(beatsAndTicks(5, 10100)), kFramesPerBeat, false);
    EXPECT_EQ(clock.currentPosition(), beatsAndTicks(5, 10100));
}

TEST_F(SyncedClockTest, CycleWrapsThePrediction) {
    TransportInfo info = playingAt(beatsAndTicks(7, 120000));
    info.flags |= TransportInfo::kCycleActive | TransportInfo::kCycleValid;
    info.cycleStart = beatsAndTicks(4, 0);
    info.cycleEnd = beatsAndTicks(8, 0);
    clock.update(info, kFramesPerBeat, false);
    EXPECT_TRUE(clock.isCycleActive());
    EXPECT_EQ(clock.endPosition(), beatsAndTicks(8, 120000));
    EXPECT_EQ(clock.expectedPosition(), beatsAndTicks(4, 120000));
    EXPECT_DOUBLE_EQ(clock.expectedPosition().position, 4.5);

    // A block much longer than the cycle wraps as often as needed.
    info.position = beatsAndTicks(4, 0);
    clock.update(info, 9 * kFramesPerBeat, false);
    EXPECT_EQ(clock.endPosition(), beatsAndTicks(13, 0));
    EXPECT_EQ(clock.expectedPosition(), beatsAndTicks(5, 0));

    // Outside the cycle, or with the cycle off, nothing wraps.
    info.position = beatsAndTicks(9, 0);
    clock.update(info, kFramesPerBeat, false);
    EXPECT_EQ(clock.expectedPosition(), beatsAndTicks(10, 0));
    info.flags &= ~TransportInfo::kCycleActive;
    info.position = beatsAndTicks(7, 120000);
    clock.update(info, kFramesPerBeat, false);
    EXPECT_FALSE(clock.isCycleActive());
    EXPECT_EQ(clock.expectedPosition(), beatsAndTicks(8, 120000));
}

TEST_F(SyncedClockTest, TempoChangeWhileStoppedGivesOneEventWhenPlaybackStarts) {
    TransportInfo stopped;
    stopped.flags = TransportInfo::kTempoAndSignatureValid;
    stopped.tempo = 100.0f;
    stopped.numerator = 6;
    stopped.denominator = 8;
    stopped.position = beatsAndTicks(2, 0);
    clock.update(stopped, 512, false);
    EXPECT_FALSE(clock.isPlaying());
    EXPECT_EQ(clock.currentPosition(), beatsAndTicks(2, 0));
    EXPECT_EQ(clock.changeFlags(), SyncedClock::kTempoChanged | SyncedClock::kSignatureChanged);
    clock.generateEvents(list, InterfaceBase::kAllFeatures);
    EXPECT_EQ(list.count(), 0);

    TransportInfo playing = stopped;
    playing.flags |= TransportInfo::kPlaying;
    clock.update(playing, 512, false);
    clock.generateEvents(list, InterfaceBase::kAllFeatures);
    ASSERT_EQ(list.count(), 1);
    const TimedEvent& event = list.first()->event;
    EXPECT_EQ(event.type, uint32_t(TimedEvent::kTempo));
    EXPECT_EQ(event.frame, 0u);
    EXPECT_EQ(event.tempo(), 100.0f);
    EXPECT_EQ(event.numerator(), 6);
    EXPECT_EQ(event.denominator(), 8);
    EXPECT_EQ(clock.changeFlags(), 0u);

    clock.update(playing, 512, false);
    clock.generateEvents(list, InterfaceBase::kAllFeatures);
    EXPECT_EQ(list.count(), 1);

    // Without the tempo feature the change is dropped silently.
    playing.tempo = 90.0f;
    clock.update(playing, 512, false);
    clock.generateEvents(list, InterfaceBase::kAllFeatures & ~InterfaceBase::kFeatureTempoEvents);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(clock.changeFlags(), 0u);
}

TEST_F(SyncedClockTest, RecordFieldsAreTakenOnlyWhenFlaggedValid) {
    TransportInfo info;
    info.numerator = 3;
    info.barStart = beatsAndTicks(8, 0);
    info.cycleStart = beatsAndTicks(1, 0);
    info.cycleEnd = beatsAndTicks(2, 0);
    info.flags = TransportInfo::kCycleActive; // cycle not valid
    clock.update(info, 64, false);
    EXPECT_EQ(clock.numerator(), 4u);
    EXPECT_FALSE(clock.isCycleActive());
    EXPECT_EQ(clock.barStartPosition(), MusicalPosition());
    EXPECT_EQ(clock.changeFlags(), 0u);

    info.flags = TransportInfo::kBarStartValid | TransportInfo::kCycleValid | TransportInfo::kCycleActive;
    clock.update(info, 64, false);
    EXPECT_EQ(clock.barStartPosition(), beatsAndTicks(8, 0));
    EXPECT_TRUE(clock.isCycleActive());
    EXPECT_EQ(clock.cycleEnd(), beatsAndTicks(2, 0));

    // A NaN tempo never equals the last one.
    info.tempo = std::nanf("");
    clock.update(info, 64, false);
    EXPECT_EQ(clock.changeFlags(), SyncedClock::kTempoChanged);
}

TEST_F(SyncedClockTest, EndPositionSaturates) {
    clock.update(playingAt(beatsAndTicks(std::numeric_limits<int32_t>::max() - 1, 0)), 10 * kFramesPerBeat, false);
    EXPECT_EQ(clock.endPosition(), beatsAndTicks(std::numeric_limits<int32_t>::max(), 0));
    TransportInfo info = playingAt(beatsAndTicks(0, 0));
    info.tempo = std::nanf("");
    clock.update(info, 64, false);
    EXPECT_EQ(clock.endPosition(), beatsAndTicks(std::numeric_limits<int32_t>::min(), 0));
}

} // namespace
