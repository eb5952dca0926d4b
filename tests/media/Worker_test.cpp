#include "media/worker/WorkerThread.h"

#include <gtest/gtest.h>

namespace {

using ovn::vellatone::media::WorkerThread;

struct LoadCase {
    float load;
    uint64_t idleMs;
    uint64_t busyMs;
    float expected;
};

// One smoothing step: 0.9 of the old load plus 0.1 of (busy + 1) / ((idle + 1) + (busy + 1)).
TEST(WorkerLoad, SmoothingStep)
{
    const LoadCase cases[] = {
        {0.0f, 9, 0, 0.1f / 11.0f},              // sleeps 9 ms, works 0 ms
        {0.0f, 0, 0, 0.05f},                     // both below a millisecond count as 1 each
        {0.5f, 0, 0, 0.5f},                      // an even split keeps a load of 0.5
        {1.0f, 0, 99, 0.9f + 0.1f * 100 / 101},  // nearly all busy
        {0.2f, 999, 0, 0.18f + 0.1f / 1001},
    };
    for (const LoadCase& c : cases)
        EXPECT_NEAR(WorkerThread::smoothedLoad(c.load, c.idleMs, c.busyMs), c.expected, 1e-6)
            << c.load << " " << c.idleMs << " " << c.busyMs;
}

// Repeated steps of the same pass converge on the pass's busy share: 1/11 for 9 ms asleep and
// 0 ms at work.
TEST(WorkerLoad, ConvergesOnBusyShare)
{
    float load = 0.0f;
    for (int i = 0; i < 300; ++i)
        load = WorkerThread::smoothedLoad(load, 9, 0);
    EXPECT_NEAR(load, 1.0f / 11.0f, 1e-5);
}

} // namespace
