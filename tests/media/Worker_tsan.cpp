#include "media/worker/Worker.h"
#include "platform/ThreadName.h"
#include "sys/thread/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace {

using ovn::vellatone::media::Worker;
using sys::thread::AutoResetEvent;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;

// Counts its service calls and runs an optional action in each.
struct Owner {
    std::atomic<int> calls{0};
    std::function<void(int call)> action;
    void service()
    {
        const int call = ++calls;
        if (action)
            action(call);
    }
};

TEST(MediaWorker, StartReturnsWithNamedThreadAndStopJoins)
{
    Owner owner;
    std::string nameInService;
    owner.action = [&](int) { nameInService = OVN::GP::currentThreadName(); };
    Worker<Owner> worker;
    EXPECT_EQ(worker.nativeHandle(), pthread_t{});
    worker.start(&owner);

    ASSERT_NE(worker.nativeHandle(), pthread_t{});
    EXPECT_NE(worker.threadId(), std::thread::id{});
    char kernelName[16] = {};
    ASSERT_EQ(pthread_getname_np(worker.nativeHandle(), kernelName, sizeof kernelName), 0);
    EXPECT_STREQ(kernelName, "Media Lib Worke"); // the system keeps 15 bytes

    worker.wake();
    ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
    EXPECT_EQ(nameInService, "Media Lib Worker");

    worker.stop();
    EXPECT_EQ(worker.nativeHandle(), pthread_t{});
    EXPECT_EQ(worker.threadId(), std::thread::id{});
}

// Data the owner writes before a wake is what the service step sees.
TEST(MediaWorker, EachWaitedWakeRunsServiceOnceWithOwnersData)
{
    Owner owner;
    int published = 0;
    int seen = 0;
    owner.action = [&](int) { seen = published; };
    Worker<Owner> worker;
    worker.start(&owner);
    for (int i = 1; i <= 200; ++i) {
        published = i;
        worker.wake();
        ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
        ASSERT_EQ(seen, i);
    }
    EXPECT_EQ(owner.calls.load(), 200);
    // Stop's own wake runs the step once more, unless the thread saw the stop flag before it
    // went to sleep.
    worker.stop();
    EXPECT_LE(owner.calls.load(), 201);
}

// Ten wakes while the service step runs collapse into one further call.
TEST(MediaWorker, WakesDuringServiceCollapse)
{
    Owner owner;
    AutoResetEvent entered[2];
    AutoResetEvent release[2];
    owner.action = [&](int call) {
        if (call <= 2) {
            entered[call - 1].set();
            release[call - 1].wait();
        }
    };
    Worker<Owner> worker;
    worker.start(&owner);
    worker.wake();
    ASSERT_TRUE(entered[0].waitFor(kPatience));
    for (int i = 0; i < 10; ++i)
        worker.wake();
    release[0].set();
    ASSERT_TRUE(entered[1].waitFor(kPatience));
    ASSERT_TRUE(worker.doneEvent().tryWait()); // the first call's
    release[1].set();
    ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
    // No wake is left over for a third call.
    EXPECT_FALSE(worker.doneEvent().waitFor(100ms));
    EXPECT_EQ(owner.calls.load(), 2);
    worker.stop();
    EXPECT_LE(owner.calls.load(), 3);
}

// Stop wakes a sleeping worker, which runs the step at most once more, signals done and ends.
TEST(MediaWorker, StopOnSleepingWorkerRunsServiceAtMostOnceMore)
{
    for (int round = 0; round < 20; ++round) {
        Owner owner;
        Worker<Owner> worker;
        worker.start(&owner);
        worker.stop();
        ASSERT_LE(owner.calls.load(), 1);
        EXPECT_EQ(worker.doneEvent().tryWait(), owner.calls.load() == 1);
        // A stopped worker can be started again.
        worker.start(&owner);
        worker.wake();
        ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
        worker.stop();
        EXPECT_LE(owner.calls.load(), 3);
    }
}

TEST(MediaWorker, StopWithoutThreadOnlySetsFlag)
{
    Worker<Owner> worker;
    worker.stop();
    worker.stop();
    EXPECT_EQ(worker.nativeHandle(), pthread_t{});
}

TEST(MediaWorker, SecondStartIsRefused)
{
    Owner owner;
    Owner other;
    Worker<Owner> worker;
    worker.start(&owner);
    EXPECT_THROW(worker.start(&other), std::logic_error);
    worker.wake();
    ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
    EXPECT_EQ(owner.calls.load(), 1);
    worker.stop();
    EXPECT_EQ(other.calls.load(), 0);
}

TEST(MediaWorker, StopOnWorkerThreadIsDeadlockError)
{
    Owner owner;
    Worker<Owner>* self = nullptr;
    std::errc failure{};
    owner.action = [&](int call) {
        if (call != 1)
            return;
        try {
            self->stop();
        } catch (const std::system_error& error) {
            failure = static_cast<std::errc>(error.code().value());
        }
    };
    Worker<Owner> worker;
    self = &worker;
    worker.start(&owner);
    worker.wake();
    ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
    EXPECT_EQ(failure, std::errc::resource_deadlock_would_occur);
    worker.stop(); // the flag is already set: the thread has ended or ends now
    EXPECT_EQ(owner.calls.load(), 1);
}

// A failing service step is logged and the worker goes on with the next wake.
TEST(MediaWorker, ServiceErrorIsLoggedAndWorkerGoesOn)
{
    Owner owner;
    owner.action = [](int call) {
        if (call == 1)
            throw std::runtime_error("disk gone");
        if (call == 2)
            throw 42;
    };
    Worker<Owner> worker;
    worker.start(&owner);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        worker.wake();
        ASSERT_TRUE(worker.doneEvent().waitFor(kPatience));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(owner.calls.load(), 3);
    EXPECT_NE(log.find("disk gone"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown exception"), std::string::npos) << log;
    worker.stop();
}

TEST(MediaWorker, LoadIsMeasuredOnlyWhenAsked)
{
    Owner owner;
    Worker<Owner> plain;
    plain.start(&owner);
    Worker<Owner> measured;
    measured.start(&owner, true);
    for (int i = 0; i < 20; ++i) {
        plain.wake();
        measured.wake();
        ASSERT_TRUE(plain.doneEvent().waitFor(kPatience));
        ASSERT_TRUE(measured.doneEvent().waitFor(kPatience));
    }
    plain.stop();
    measured.stop();
    EXPECT_EQ(plain.load(), 0.0f);
    // Every pass adds at least 0.1 / (idle + 2) and the figure never exceeds 1.
    EXPECT_GT(measured.load(), 0.0f);
    EXPECT_LE(measured.load(), 1.0f);
}

} // namespace
