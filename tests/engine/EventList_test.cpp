#include "engine/ab/EventList.h"
#include "engine/ab/EventStack.h"

#include "platform/AtomicRegularAllocator.h"
#include "support/EngineTestHost.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

using namespace OVN::AB;
using OVN::GP::Atomic::RegularAllocator;

namespace {

struct Pool {
    RegularAllocator allocator{sizeof(EventNode), 1000, 1000};
    EventList list{allocator};
    EventStack stack;

    void push(const TimedEvent& event) {
        auto* node = new (allocator.allocate()) EventNode;
        node->event = event;
        stack.push(node);
    }
};

std::vector<uint32_t> framesOf(const EventList& list) {
    std::vector<uint32_t> frames;
    for (const EventNode* node = list.first(); node != nullptr; node = node->next)
        frames.push_back(node->event.frame);
    return frames;
}

TEST(TimedEvent, PayloadLayouts) {
    const TimedEvent midi = TimedEvent::midi(5, -1, 0x90, 0xC5, 64);
    EXPECT_EQ(midi.size, 40u);
    EXPECT_EQ(midi.type, 1u);
    EXPECT_EQ(midi.frame, 5u);
    EXPECT_EQ(midi.midiSourceTag(), -1);
    EXPECT_EQ(midi.midiMessage(), 0x20904540u); // data bytes keep seven bits
    const uint8_t midiBytes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x45, 0x90, 0x20};
    EXPECT_EQ(std::memcmp(midi.payload, midiBytes, 8), 0);

    const TimedEvent parameter = TimedEvent::parameterChange(0, 17, 0.25f);
    EXPECT_EQ(parameter.type, 3u);
    EXPECT_EQ(parameter.parameterIndex(), 17u);
    EXPECT_EQ(parameter.parameterValue(), 0.25f);

    const TimedEvent tempo = TimedEvent::tempoChange(0, 133.5f, 7, 8);
    EXPECT_EQ(tempo.type, 4u);
    const uint8_t tempoBytes[8] = {0, 0, 0, 0, 0, 7, 8, 0};
    EXPECT_EQ(std::memcmp(tempo.payload, tempoBytes, 8), 0);
    EXPECT_EQ(tempo.tempo(), 133.5f);
    for (uint32_t i = 12; i < TimedEvent::kPayloadSize; ++i)
        EXPECT_EQ(tempo.payload[i], 0) << i;
}

TEST(EventList, SortedByFrameWithEqualFramesInArrivalOrder) {
    Pool pool;
    const uint32_t frames[] = {64, 0, 10, 64, 0, 5, 200, 10};
    for (uint32_t i = 0; i < std::size(frames); ++i)
        pool.list.insert(frames[i], TimedEvent::parameterChange(frames[i], i, 0.0f));
    EXPECT_EQ(framesOf(pool.list), (std::vector<uint32_t>{0, 0, 5, 10, 10, 64, 64, 200}));
    std::vector<uint32_t> order;
    for (const EventNode* node = pool.list.first(); node != nullptr; node = node->next)
        order.push_back(node->event.parameterIndex());
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 4, 5, 2, 7, 0, 3, 6}));
    EXPECT_EQ(pool.list.count(), 8);
    // Links run both ways.
    std::vector<uint32_t> backwards;
    for (const EventNode* node = pool.list.last(); node != nullptr; node = node->previous)
        backwards.push_back(node->event.frame);
    EXPECT_EQ(backwards, (std::vector<uint32_t>{200, 64, 64, 10, 10, 5, 0, 0}));
}

TEST(EventList, PushedEventsFollowInPushOrderAfterEarlierOnes) {
    Pool pool;
    pool.list.insertTempoEvent(0, 140.0f, 3, 4);
    pool.push(TimedEvent::parameterChange(0, 1, 0.1f));
    pool.push(TimedEvent::parameterChange(0, 2, 0.2f));
    pool.push(TimedEvent::parameterChange(3, 3, 0.3f));
    const uint16_t tag = pool.stack.tag();
    pool.list.takeStack(pool.stack, nullptr);
    EXPECT_TRUE(pool.stack.empty());
    EXPECT_EQ(pool.stack.tag(), uint16_t(tag + 1));
    ASSERT_EQ(pool.list.count(), 4);
    const EventNode* node = pool.list.first();
    EXPECT_EQ(node->event.type, uint32_t(TimedEvent::kTempo));
    EXPECT_EQ(node->event.tempo(), 140.0f);
    EXPECT_EQ(node->event.numerator(), 3);
    node = node->next;
    EXPECT_EQ(node->event.parameterIndex(), 1u);
    node = node->next;
    EXPECT_EQ(node->event.parameterIndex(), 2u);
    EXPECT_EQ(node->next->event.frame, 3u);
    EXPECT_EQ(node->next->stackLink, nullptr);
    // Taking an empty stack changes nothing.
    pool.list.takeStack(pool.stack, nullptr);
    EXPECT_EQ(pool.list.count(), 4);
    EXPECT_EQ(pool.stack.tag(), uint16_t(tag + 1));
}

TEST(EventList, WalkSplitsAtEventFrames) {
    Pool pool;
    EventNode* cursor = nullptr;
    TimedEvent event;
    int64_t next = 0;
    EXPECT_FALSE(pool.list.nextEventAt(cursor, 0, event, next));
    EXPECT_EQ(next, -1);

    pool.list.insert(0, TimedEvent::parameterChange(0, 1, 0.0f));
    pool.list.insert(0, TimedEvent::parameterChange(0, 2, 0.0f));
    pool.list.insert(64, TimedEvent::parameterChange(64, 3, 0.0f));
    ASSERT_TRUE(pool.list.nextEventAt(cursor, 0, event, next));
    EXPECT_EQ(event.parameterIndex(), 1u);
    ASSERT_TRUE(pool.list.nextEventAt(cursor, 0, event, next));
    EXPECT_EQ(event.parameterIndex(), 2u);
    EXPECT_FALSE(pool.list.nextEventAt(cursor, 0, event, next));
    EXPECT_EQ(next, 64);
    EXPECT_FALSE(pool.list.nextEventAt(cursor, 10, event, next)); // the same node again
    EXPECT_EQ(next, 64);
    ASSERT_TRUE(pool.list.nextEventAt(cursor, 64, event, next));
    EXPECT_EQ(event.parameterIndex(), 3u);
    // Past the last event the walk stays over: no event is handed out twice.
    for (uint32_t frame : {64u, 100u, 0u}) {
        EXPECT_FALSE(pool.list.nextEventAt(cursor, frame, event, next));
        EXPECT_EQ(next, -1);
    }
}

TEST(EventList, EmptyingReturnsNodesToThePool) {
    Pool pool;
    for (int round = 0; round < 20; ++round) {
        for (uint32_t i = 0; i < 900; ++i)
            pool.list.insert(i % 17, TimedEvent::midi(0, -1, 0x90, 60, 100));
        pool.list.clear();
        EXPECT_EQ(pool.list.count(), 0);
        EXPECT_EQ(pool.list.first(), nullptr);
        EXPECT_EQ(pool.list.last(), nullptr);
    }
    EXPECT_EQ(pool.allocator.blockCount(), 1u);
    // More events than the first block holds make the pool grow by another block.
    for (uint32_t i = 0; i < 1500; ++i)
        pool.list.insert(i, TimedEvent::midi(0, -1, 0x80, 60, 0));
    EXPECT_EQ(pool.allocator.blockCount(), 2u);
    EXPECT_EQ(pool.list.count(), 1500);
}

TEST(EventList, PushedHostFramesBecomeInternalFramesWhileConverting) {
    EngineTest::TestHost host(2, 2);
    EngineTest::FakeInstrument& fake = host.attachFake();
    fake.followRateFamily = true;
    ASSERT_TRUE(host.start());
    host.setHostSampleRate(44100);
    ASSERT_EQ(host.internalSampleRate(), 88200u);
    ASSERT_TRUE(host.isEventTimeScaling());
    host.queueParameterChange(7, 0.5f, 100);
    host.takeQueuedEvents();
    ASSERT_EQ(host.events().count(), 1);
    EXPECT_EQ(host.events().first()->event.frame, 200u);
    host.events().clear();

    // Dropped events go straight back to the pool, unscaled and unseen.
    host.queueParameterChange(8, 0.5f, 100);
    host.discardQueuedEvents();
    EXPECT_TRUE(host.eventStack().empty());
    host.takeQueuedEvents();
    EXPECT_EQ(host.events().count(), 0);
}

} // namespace
