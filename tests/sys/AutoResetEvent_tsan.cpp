#include "sys/thread/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using sys::thread::AutoResetEvent;
using namespace std::chrono_literals;

// Two threads hand a plain counter back and forth; every hand-over goes through an event, so
// each side must see the other's write (ThreadSanitizer reports it otherwise) and no signal is
// lost (the test would hang).
TEST(AutoResetEventThreads, PingPongHandsOverData)
{
    AutoResetEvent ping;
    AutoResetEvent pong;
    int counter = 0;
    constexpr int kRounds = 20000;

    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i) {
            ping.wait();
            ++counter;
            pong.set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ++counter;
        ping.set();
        ASSERT_TRUE(pong.waitFor(10s));
    }
    partner.join();
    EXPECT_EQ(counter, 2 * kRounds);
}

// A waiter that sleeps in the kernel is woken by a set from another thread.
TEST(AutoResetEventThreads, SetWakesSleepingWaiter)
{
    AutoResetEvent event;
    AutoResetEvent asleep;
    bool woken = false;
    std::thread waiter([&] {
        asleep.set();
        woken = event.waitFor(10s);
    });
    asleep.wait();
    event.set();
    waiter.join();
    EXPECT_TRUE(woken);
    EXPECT_FALSE(event.tryWait());
}

} // namespace
