// The browser controller's worker thread: jobs run in order on the named worker, a stop lets
// the running job finish and leaves the rest queued for the next start, cancellation is per
// owner, and shut-down drops queued jobs and the signals' subscribers. Also the keyed signals.
#include "sound/browser/Signal.h"
#include "sound/browser/VT4BrowserController.h"

#include "platform/ThreadName.h"
#include "sys/thread/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <boost/function/function_base.hpp>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

using OVN::VLTR::Signal;
using OVN::VLTR::GUI::VT4BrowserController;

namespace {

// What the jobs saw, written on the worker thread and read after it signalled.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
    void add(const std::string& entry)
    {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> taken()
    {
        std::lock_guard lock(mutex);
        return entries;
    }
};

} // namespace

TEST(BrowserController, JobsRunInOrderOnTheNamedWorker)
{
    VT4BrowserController controller;
    Journal journal;
    sys::thread::AutoResetEvent done;
    const std::thread::id self = std::this_thread::get_id();
    // Queued before the worker starts: they wait for it.
    for (int i = 0; i < 3; ++i)
        controller.postJob([&journal, i] { journal.add("job" + std::to_string(i)); return true; },
                           [&journal, i] { journal.add("done" + std::to_string(i)); });
    controller.postJob([&journal, self] { journal.add(OVN::GP::currentThreadName() + (std::this_thread::get_id() != self ? " elsewhere" : " here")); return true; },
                       nullptr);
    controller.postJob([&done] { done.set(); return true; }, nullptr);
    EXPECT_EQ(controller.pendingJobCount(), 5u);
    EXPECT_FALSE(controller.isWorkerRunning());

    controller.startWorker();
    controller.startWorker(); // leaves the running worker in place
    EXPECT_TRUE(controller.isWorkerRunning());
    EXPECT_FALSE(controller.isStopRequested());
    done.wait();
    EXPECT_EQ(journal.taken(), (std::vector<std::string>{"job0", "done0", "job1", "done1", "job2", "done2",
                                                         "VT4BrowserControllerThread elsewhere"}));
    controller.stopWorker();
    controller.stopWorker(); // the second stop returns at once
    EXPECT_FALSE(controller.isWorkerRunning());
    EXPECT_TRUE(controller.isStopRequested());
}

TEST(BrowserController, StopLetsTheRunningJobFinishAndKeepsTheRest)
{
    VT4BrowserController controller;
    Journal journal;
    sys::thread::AutoResetEvent started, release, done;
    bool stopSeen = false;
    controller.postJob(
        [&] {
            started.set();
            release.wait();
            stopSeen = controller.isStopRequested();
            journal.add("long");
            return true;
        },
        [&journal] { journal.add("long done"); });
    controller.postJob([&journal] { journal.add("later"); return true; }, nullptr);
    controller.startWorker();
    started.wait();

    // Stop from another thread while the job runs; the job reads the request.
    std::thread stopper([&controller] { controller.stopWorker(); });
    while (!controller.isStopRequested())
        std::this_thread::yield();
    release.set();
    stopper.join();
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(journal.taken(), (std::vector<std::string>{"long", "long done"}));
    EXPECT_EQ(controller.pendingJobCount(), 1u);

    controller.postJob([&done] { done.set(); return true; }, nullptr);
    controller.startWorker();
    done.wait();
    EXPECT_EQ(journal.taken(), (std::vector<std::string>{"long", "long done", "later"}));
    controller.stopWorker();
}

TEST(BrowserController, CancelAndShutdown)
{
    VT4BrowserController controller;
    int a = 0, b = 0;
    const int ownerA = 0, ownerB = 0;
    controller.postJob([] { return true; }, nullptr, &ownerA);
    controller.postJob([] { return true; }, nullptr, &ownerB);
    controller.postJob([] { return true; }, nullptr, &ownerA);
    controller.cancelPending(&ownerA);
    EXPECT_EQ(controller.pendingJobCount(), 1u);

    controller.activePresetChanged.connect(&a, [&a](int32_t item) { a = item; });
    controller.presetLoaded.connect(&b, [&b] { ++b; });
    controller.activePresetChanged.emit(7);
    EXPECT_EQ(a, 7);
    controller.connectInstrument(); // no manager: nothing to connect
    EXPECT_EQ(controller.activePresetChanged.slotCount(), 1u);

    controller.startWorker();
    controller.shutdown();
    EXPECT_FALSE(controller.isWorkerRunning());
    EXPECT_EQ(controller.pendingJobCount(), 0u);
    EXPECT_EQ(controller.activePresetChanged.slotCount(), 0u);
    EXPECT_EQ(controller.presetLoaded.slotCount(), 0u);
}

TEST(BrowserSignal, CallsSlotsInKeyOrderAndRefusesEmptyOnes)
{
    Signal<std::string> signal;
    std::vector<std::string> calls;
    signal.connect(Signal<std::string>::Key(3), [&calls](std::string text) { calls.push_back("3:" + text); });
    signal.connect(Signal<std::string>::Key(1), [&calls](std::string text) { calls.push_back("1a:" + text); });
    signal.connect(Signal<std::string>::Key(1), [&calls](std::string text) { calls.push_back("1b:" + text); });
    // A slot that disconnects another during the emit: the change counts from the next emit.
    signal.connect(Signal<std::string>::Key(2), [&signal](std::string) { signal.disconnect(Signal<std::string>::Key(3)); });
    signal.emit("x");
    EXPECT_EQ(calls, (std::vector<std::string>{"1a:x", "1b:x", "3:x"}));
    calls.clear();
    signal.emit("y");
    EXPECT_EQ(calls, (std::vector<std::string>{"1a:y", "1b:y"}));

    signal.disconnect(Signal<std::string>::Key(1));
    signal.connect(Signal<std::string>::Key(0), nullptr);
    EXPECT_THROW(signal.emit("z"), boost::bad_function_call);
    signal.disconnectAll();
    EXPECT_EQ(signal.slotCount(), 0u);
    signal.emit("nothing");
}
