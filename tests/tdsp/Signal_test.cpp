#include "tdsp/element/signals/Signal.h"

#include <gtest/gtest.h>

#include <boost/function.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Receiver : Trackable {};

TEST(Signal, EmittingWithoutConnectionsCallsNothingAndStaysIdle)
{
    Signal<int> signal;
    signal.emit(3);
    EXPECT_FALSE(signal.internals()->isEmitting());
    EXPECT_EQ(signal.internals()->recordCount(), 0u);
}

TEST(Signal, SlotsRunInConnectionOrderWithKeysCountingFromZero)
{
    Signal<int, const std::string&> signal;
    Receiver receiver;
    std::vector<std::string> calls;
    std::vector<std::uint64_t> keys;
    for (int i = 0; i < 4; ++i)
        keys.push_back(signal.Connect(receiver, [&calls, i](int v, const std::string& s) {
                                 calls.push_back(std::to_string(i) + ":" + std::to_string(v) + s);
                             }).key());
    signal.emit(7, std::string("x"));
    EXPECT_EQ(calls, (std::vector<std::string>{"0:7x", "1:7x", "2:7x", "3:7x"}));
    EXPECT_EQ(keys, (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST(Signal, NestedEmissionsAreQueuedAndRunAsFullPassesInOrder)
{
    Signal<int> signal;
    Receiver receiver;
    std::vector<std::string> calls;
    signal.Connect(receiver, [&](int v) {
        calls.push_back("a" + std::to_string(v));
        if (v == 0) {
            signal.emit(1);
            signal.emit(2);
            calls.push_back("a-returned");
        }
    });
    signal.Connect(receiver, [&](int v) { calls.push_back("b" + std::to_string(v)); });
    signal.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a-returned", "b0", "a1", "b1", "a2", "b2"}));
    EXPECT_FALSE(signal.internals()->isEmitting());
}

TEST(Signal, QueuedArgumentsAreCopiesOfWhatWasPassed)
{
    Signal<const std::vector<int>&> signal;
    Receiver receiver;
    std::vector<std::vector<int>> seen;
    signal.Connect(receiver, [&](const std::vector<int>& values) {
        seen.push_back(values);
        if (values.size() == 1) {
            std::vector<int> temporary{4, 5};
            signal.emit(temporary);
            temporary.clear(); // the queued emission holds its own copy
        }
    });
    signal.emit(std::vector<int>{1});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (std::vector<int>{4, 5}));
}

TEST(Signal, SlotConnectedDuringAPassRunsFromTheNextPassIncludingQueuedOnes)
{
    Signal<int> signal;
    Receiver receiver;
    std::vector<std::string> calls;
    bool connected = false;
    signal.Connect(receiver, [&](int v) {
        calls.push_back("a" + std::to_string(v));
        if (!connected) {
            connected = true;
            signal.emit(1); // queued before the new slot is connected
            // Enough connections to move the record array while this callable runs.
            for (int i = 0; i < 20; ++i)
                signal.Connect(receiver, [&calls, i](int w) {
                    if (i == 0)
                        calls.push_back("new" + std::to_string(w));
                });
        }
    });
    signal.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a1", "new1"}));
}

TEST(Signal, DeadReceiversAreSkippedAndTheirRecordsRemoved)
{
    Signal<> signal;
    auto first = std::make_unique<Receiver>();
    auto second = std::make_unique<Receiver>();
    Receiver keeper;
    int firstCalls = 0, secondCalls = 0;
    signal.Connect(*first, [&] { ++firstCalls; });
    signal.Connect(keeper, [&] { second.reset(); }); // destroys a receiver later in the pass
    signal.Connect(*second, [&] { ++secondCalls; });
    first.reset();
    signal.emit();
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(signal.internals()->recordCount(), 2u); // the first is gone after the pass started
    signal.emit();
    EXPECT_EQ(signal.internals()->recordCount(), 1u);
}

TEST(Signal, ASignalDestroyedByItsOwnSlotFinishesThePassAndQueuedEmits)
{
    auto signal = std::make_unique<Signal<int>>();
    std::weak_ptr<hvx_signal_detail::SignalInternals<int>> state = signal->internals();
    Receiver receiver;
    std::vector<int> calls;
    signal->Connect(receiver, [&](int v) {
        calls.push_back(v);
        if (v == 0) {
            signal->emit(5);
            signal.reset();
            EXPECT_FALSE(state.expired());
        }
    });
    signal->Connect(receiver, [&](int v) { calls.push_back(100 + v); });
    signal->emit(0);
    EXPECT_EQ(calls, (std::vector<int>{0, 100, 5, 105}));
    EXPECT_TRUE(state.expired());
}

TEST(Signal, DroppedConnectionHandleKeepsTheSlot)
{
    Signal<> signal;
    Receiver receiver;
    int calls = 0;
    {
        Connection dropped = signal.Connect(receiver, [&] { ++calls; });
        EXPECT_TRUE(dropped.isConnected());
    }
    signal.emit();
    signal.emit();
    EXPECT_EQ(calls, 2);
}

TEST(Signal, ForwardingEndsWhenTheTargetSignalIsDestroyed)
{
    Signal<float> source;
    auto target = std::make_unique<Signal<const float&>>();
    Receiver receiver;
    std::vector<float> received;
    target->Connect(receiver, [&](const float& v) { received.push_back(v); });
    source.Connect(*target);
    source.emit(1.5f);
    EXPECT_EQ(received, std::vector<float>{1.5f});
    target.reset();
    source.emit(2.5f);
    EXPECT_EQ(received, std::vector<float>{1.5f});
    EXPECT_EQ(source.internals()->recordCount(), 0u);
}

TEST(Signal, AThrowingSlotLosesQueuedEmitsAndLeavesTheSignalUsable)
{
    Signal<int> signal;
    Receiver receiver;
    std::vector<int> calls;
    signal.Connect(receiver, [&](int v) {
        calls.push_back(v);
        if (v == 0) {
            signal.emit(9);
            throw std::runtime_error("slot failed");
        }
    });
    signal.Connect(receiver, [&](int v) { calls.push_back(100 + v); });
    EXPECT_THROW(signal.emit(0), std::runtime_error);
    EXPECT_EQ(calls, std::vector<int>{0});
    EXPECT_FALSE(signal.internals()->isEmitting());
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 101}));

    Signal<> empty;
    empty.Connect(receiver, boost::function<void()>());
    EXPECT_THROW(empty.emit(), boost::bad_function_call);
}

TEST(Signal, BlockedConnectionsAreSkippedByEmissionsRequestedWhileBlocked)
{
    Signal<int> signal;
    Receiver receiver;
    std::vector<int> calls;
    Connection second;
    signal.Connect(receiver, [&](int v) {
        if (v == 0) {
            signal.emit(1); // requested while the second is blocked
            second.setBlocked(false);
            signal.emit(2); // requested after it is unblocked
        }
    });
    second = signal.Connect(receiver, [&](int v) { calls.push_back(v); });
    second.setBlocked(true);
    signal.emit(0);
    EXPECT_EQ(calls, std::vector<int>{2});
}

TEST(Signal, KeysWrapToZeroAtTheLargestValue)
{
    Signal<> signal;
    Receiver receiver;
    signal.internals()->setNextKey(std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_EQ(signal.Connect(receiver, [] {}).key(), std::numeric_limits<std::uint64_t>::max() - 1);
    EXPECT_EQ(signal.Connect(receiver, [] {}).key(), 0u);
    EXPECT_EQ(signal.internals()->nextKey(), std::numeric_limits<std::uint64_t>::max());
}

TEST(Signal, EmittingOrphanedInternalsFailsBeforeCallingAnything)
{
    hvx_signal_detail::SignalInternals<> orphan; // not owned by any shared reference
    EXPECT_THROW(orphan.emit(), std::bad_weak_ptr);
}

} // namespace

#include "tests/support/AllocationCounter.h"

namespace {

TEST(Signal, ASingleConnectionEmitsWithoutAllocating)
{
    Signal<int> signal;
    Receiver receiver;
    int sum = 0;
    signal.Connect(receiver, [&sum](int v) { sum += v; });
    signal.emit(1); // the first pass may tidy the records
    vt_test::AllocationScope scope;
    for (int i = 0; i < 100; ++i)
        signal.emit(i);
    EXPECT_EQ(scope.allocations(), 0);
    EXPECT_EQ(sum, 1 + 4950);
}

} // namespace
