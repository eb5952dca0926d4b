#include "sys/thread/AutoResetEvent.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using sys::thread::AutoResetEvent;
using namespace std::chrono_literals;

TEST(AutoResetEvent, StartsNotSignalledAndTimesOut)
{
    AutoResetEvent event;
    EXPECT_FALSE(event.tryWait());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.waitFor(20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 20ms);
}

// Signals collapse: however often it is set, one wait takes the signal and the next finds none.
TEST(AutoResetEvent, SetsCollapseAndOneWaitResets)
{
    AutoResetEvent event;
    for (int i = 0; i < 3; ++i)
        event.set();
    event.wait();
    EXPECT_FALSE(event.tryWait());
    event.set();
    EXPECT_TRUE(event.waitFor(0ms));
    EXPECT_FALSE(event.waitFor(1ms));
}

} // namespace
