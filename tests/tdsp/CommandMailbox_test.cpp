#include "support/ActiveTestableHost.h"
#include "tests/support/AllocationCounter.h"
#include "support/FakeElementHost.h"
#include "support/TestCommand.h"
#include "support/TestElement.h"

#include "tdsp/element/DSPCommandQueue.h"
#include "tdsp/element/FunctionCommand.h"
#include "tdsp/util/NamedLock.h"
#include "tdsp/wrapper/TestableElementHostImpl.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace {

using tdsp_test::CommandLog;
using tdsp_test::FakeElementHost;
using tdsp_test::TestCommand;
using tdsp_test::TestElement;

DSP::DSPCommand* tag(std::uintptr_t n) { return reinterpret_cast<DSP::DSPCommand*>(n); }

TEST(DSPCommandQueue, KeepsOrderWhileGrowingAndReusesDrainedRings)
{
    DSP::DSPCommandQueue queue;
    DSP::DSPCommand* out = nullptr;
    EXPECT_FALSE(queue.pop(out));
    for (std::uintptr_t i = 1; i <= 1023; ++i)
        ASSERT_TRUE(queue.tryPushWithoutAllocating(tag(i)));
    // 1023 usable slots per ring: the non-allocating push now fails, the allocating one grows.
    EXPECT_FALSE(queue.canPushWithoutAllocating());
    EXPECT_FALSE(queue.tryPushWithoutAllocating(tag(9999)));
    for (std::uintptr_t i = 1024; i <= 3000; ++i)
        queue.push(tag(i));
    EXPECT_EQ(queue.blockCount(), 3u);
    for (std::uintptr_t i = 1; i <= 2500; ++i) {
        ASSERT_TRUE(queue.pop(out));
        ASSERT_EQ(out, tag(i));
    }
    // Drained rings are used again before any new one is made.
    for (std::uintptr_t i = 3001; i <= 4500; ++i)
        ASSERT_TRUE(queue.tryPushWithoutAllocating(tag(i))) << i;
    EXPECT_EQ(queue.blockCount(), 3u);
    for (std::uintptr_t i = 2501; i <= 4500; ++i) {
        ASSERT_TRUE(queue.pop(out));
        ASSERT_EQ(out, tag(i));
    }
    EXPECT_FALSE(queue.pop(out));
}

TEST(CommandMailbox, ACommandPostedWhileProcessingRunsAtTheNextBlockAndReturnsAtTheNextService)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement element(&host);
    CommandLog log;
    auto* command = new TestCommand(log, false, true);
    element.PostCommand(command);
    ASSERT_EQ(host.posted, std::vector<DSP::DSPCommand*>{command});
    EXPECT_EQ(log.audioRuns, 0);
    element.ServiceCommands(); // nothing back yet
    EXPECT_EQ(log.audioRuns, 0);
    EXPECT_EQ(element.afterService, 1);

    float left[8] = {}, right[8] = {};
    float* channels[] = {left, right};
    element.Process(8, channels);
    EXPECT_EQ(log.audioRuns, 1);
    EXPECT_EQ(element.drained, 1);
    EXPECT_EQ(log.deleted, 0);
    // A one-shot command: retired at the next service without its control half.
    element.ServiceCommands();
    EXPECT_EQ(log.controlRuns, 0);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(host.done, std::vector<DSP::DSPCommand*>{command});
}

TEST(CommandMailbox, WithoutProcessingBothHalvesRunInsidePostCommand)
{
    struct Case {
        bool stayOnAudio;
        bool stayOnControl;
        int controlRuns;
        bool retired;
    };
    for (const Case c : {Case{false, true, 0, true}, Case{true, false, 1, true}, Case{true, true, 1, false}}) {
        FakeElementHost host;
        TestElement element(&host);
        CommandLog log;
        element.PostCommand(new TestCommand(log, c.stayOnAudio, c.stayOnControl));
        EXPECT_EQ(log.audioRuns, 1);
        EXPECT_EQ(log.controlRuns, c.controlRuns);
        EXPECT_EQ(log.deleted, c.retired ? 1 : 0);
        EXPECT_EQ(host.done.size(), c.retired ? 1u : 0u);
    }
}

TEST(CommandMailbox, EarlierQueuedCommandsRunBeforeADirectlyExecutedOne)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement element(&host);
    CommandLog log;
    std::vector<int> order;
    auto* first = new TestCommand(log, false, false);
    first->onAudio = [&] { order.push_back(1); };
    element.PostCommand(first);
    host.processingActive = false;
    auto* second = new TestCommand(log, false, false);
    second->onAudio = [&] { order.push_back(2); };
    element.PostCommand(second);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(CommandMailbox, ABusyLockQueuesTheCommandInsteadOfWaiting)
{
    FakeElementHost host;
    TestElement element(&host);
    std::promise<void> locked, release;
    std::thread holder([&] {
        host.lock.criticalSection->enter();
        locked.set_value();
        release.get_future().wait();
        host.lock.criticalSection->leave();
    });
    locked.get_future().wait();
    CommandLog log;
    element.PostCommand(new TestCommand(log, false, false));
    EXPECT_EQ(log.audioRuns, 0);
    release.set_value();
    holder.join();
    // With no audio side running, the service runs it.
    element.ServiceCommands();
    EXPECT_EQ(log.audioRuns, 1);
    EXPECT_EQ(log.deleted, 1);
}

TEST(CommandMailbox, ACommandThatStaysActiveCirculatesBetweenBlocksAndServices)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement element(&host);
    CommandLog log;
    element.PostCommand(new TestCommand(log, true, true));
    for (int round = 1; round <= 5; ++round) {
        element.Process(0, nullptr);
        EXPECT_EQ(log.audioRuns, round);
        element.ServiceCommands();
        EXPECT_EQ(log.controlRuns, round);
    }
    EXPECT_EQ(log.deleted, 0);
}

TEST(CommandMailbox, ACancelledCommandIsRetiredWithoutItsControlHalf)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement element(&host);
    CommandLog log;
    auto* command = new TestCommand(log, true, true);
    element.PostCommand(command);
    element.Process(0, nullptr);
    command->Cancel();
    element.ServiceCommands();
    EXPECT_EQ(log.controlRuns, 0);
    EXPECT_EQ(log.deleted, 1);
}

TEST(CommandMailbox, ServiceRunsQueuedCommandsItselfWhenNoAudioRuns)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement element(&host);
    CommandLog oneShot, circulating, cancelled;
    element.PostCommand(new TestCommand(oneShot, false, true));
    element.PostCommand(new TestCommand(circulating, true, true));
    auto* toCancel = new TestCommand(cancelled, true, true);
    element.PostCommand(toCancel);
    toCancel->Cancel();
    host.processingActive = false;
    element.ServiceCommands();
    EXPECT_EQ(oneShot.audioRuns, 1);
    EXPECT_EQ(oneShot.controlRuns, 0);
    EXPECT_EQ(oneShot.deleted, 1);
    EXPECT_EQ(circulating.audioRuns, 1);
    EXPECT_EQ(circulating.controlRuns, 1);
    EXPECT_EQ(circulating.deleted, 0); // kept for another round
    EXPECT_EQ(cancelled.audioRuns, 1);
    EXPECT_EQ(cancelled.controlRuns, 0);
    EXPECT_EQ(cancelled.deleted, 1);
    element.ServiceCommands();
    EXPECT_EQ(circulating.audioRuns, 2);
}

TEST(CommandMailbox, ChildCommandsRunFirstWithinABlockAndChildrenAreServiced)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement parent(&host);
    TestElement child(&host);
    parent.AddChild(&child);
    CommandLog log;
    std::vector<std::string> order;
    auto* toParent = new TestCommand(log, true, false);
    toParent->onAudio = [&] { order.push_back("parent"); };
    auto* toChild = new TestCommand(log, true, false);
    toChild->onAudio = [&] { order.push_back("child"); };
    parent.PostCommand(toParent);
    child.PostCommand(toChild);
    parent.Process(0, nullptr);
    EXPECT_EQ(order, (std::vector<std::string>{"child", "parent"}));
    parent.ServiceCommands();
    EXPECT_EQ(log.controlRuns, 2);
    EXPECT_EQ(log.deleted, 2);
    EXPECT_EQ(child.afterService, 1);
}

TEST(CommandMailbox, APausedQueueKeepsLaterCommandsUntilTheElementGoes)
{
    FakeElementHost host;
    host.processingActive = true;
    CommandLog log;
    {
        TestElement parent(&host);
        TestElement child(&host);
        parent.AddChild(&child);
        parent.PauseDSPCommandQueueUI();
        parent.Process(0, nullptr);
        EXPECT_TRUE(parent.IsCommandQueuePaused());
        EXPECT_TRUE(child.IsCommandQueuePaused());
        parent.PostCommand(new TestCommand(log, false, false));
        child.PostCommand(new TestCommand(log, false, false));
        for (int i = 0; i < 3; ++i) {
            parent.Process(0, nullptr);
            parent.ServiceCommands();
        }
        EXPECT_EQ(log.audioRuns, 0);
        EXPECT_EQ(log.deleted, 0);
    }
    EXPECT_EQ(log.deleted, 2);
}

TEST(CommandMailbox, AFullReturnQueueLeavesCommandsWaitingWithoutAllocating)
{
    tdsp_test::ActiveTestableHost host;
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Stereo);
    element.SetEnabled(true);
    CommandLog log;
    for (int i = 0; i < 1100; ++i)
        element.PostCommand(new TestCommand(log, false, false));
    float left[64] = {}, right[64] = {};
    float* channels[] = {left, right};
    element.chunkLengths.reserve(8);
    element.offsets.reserve(8);
    {
        vt_test::AllocationScope scope;
        element.Process(64, channels);
        EXPECT_EQ(scope.allocations(), 0);
    }
    EXPECT_EQ(log.audioRuns, 1023);
    element.ServiceCommands();
    EXPECT_EQ(log.deleted, 1023);
    element.Process(64, channels);
    EXPECT_EQ(log.audioRuns, 1100);
    element.ServiceCommands();
    EXPECT_EQ(log.deleted, 1100);
}

TEST(FunctionCommand, RunsTheAudioFunctionEachRoundUntilTheControlFunctionIsDone)
{
    FakeElementHost host;
    host.processingActive = true;
    TestElement element(&host);
    int audioCalls = 0;
    int controlCalls = 0;
    auto state = std::make_shared<int>(0);
    int* value = state.get();
    auto audio = [&audioCalls, value] { *value += 10; ++audioCalls; };
    auto control = [&controlCalls, value] { ++controlCalls; return *value >= 30; };
    std::weak_ptr<int> watched = state;
    element.PostCommand(new HvxDSPBase::FunctionCommand<decltype(audio), decltype(control)>(
        audio, control, state, nullptr, 0));
    state.reset();
    for (int i = 0; i < 5; ++i) {
        element.Process(0, nullptr);
        element.ServiceCommands();
    }
    EXPECT_EQ(audioCalls, 3);
    EXPECT_EQ(controlCalls, 3);
    EXPECT_TRUE(watched.expired()); // the retired command let go of its state

    auto noop = [] {};
    auto done = [] { return true; };
    HvxDSPBase::FunctionCommand<decltype(noop), decltype(done)> ignoring(noop, done, nullptr, nullptr, 0);
    ignoring.Cancel();
    EXPECT_FALSE(ignoring.IsCancelled());
    HvxDSPBase::FunctionCommand<decltype(noop), decltype(done)> cancellable(noop, done, nullptr, nullptr, 1);
    cancellable.Cancel();
    EXPECT_TRUE(cancellable.IsCancelled());
}

} // namespace
