// The audio thread's steady state allocates nothing and never takes a blocking lock (the
// counters of tests/support/RealtimeCounters.h).
#include "engine/ab/InterfaceBase.h"

#include "support/EngineTestHost.h"
#include "tests/support/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

using AudioScope = vt_test::RealtimeScope;

} // namespace

namespace {

using EngineTest::FakeInstrument;
using EngineTest::HostBuffers;
using EngineTest::TestHost;

constexpr uint32_t kBlockSizes[] = {64, 1, 511, 128, 1024, 37, 256, 2048, 3, 100, 441, 480};
constexpr uint32_t kLargestBlock = 2048;

TEST(InterfaceRealtime, CountersSeeTheAudioScope) {
    const uint64_t allocations = vt_test::heapCallsTotal();
    const uint64_t locks = vt_test::blockingLocksTotal();
    std::mutex mutex;
    {
        AudioScope scope;
        // Through volatile pointers, so that the compiler cannot drop the pairs.
        int* volatile value = new int(3);
        delete value;
        void* volatile block = std::malloc(8);
        std::free(block);
        mutex.lock();
        mutex.unlock();
    }
    EXPECT_EQ(vt_test::heapCallsTotal(), allocations + 4);
    EXPECT_EQ(vt_test::blockingLocksTotal(), locks + 1);
    // Outside the scope nothing is counted.
    int* volatile outside = new int(4);
    delete outside;
    mutex.lock();
    mutex.unlock();
    EXPECT_EQ(vt_test::heapCallsTotal(), allocations + 4);
    EXPECT_EQ(vt_test::blockingLocksTotal(), locks + 1);
}

class InterfaceRealtime : public testing::TestWithParam<uint32_t> {};

TEST_P(InterfaceRealtime, SteadyStateRenderAllocatesNothingAndNeverBlocks) {
    const uint32_t hostRate = GetParam();
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    fake.followRateFamily = true;
    ASSERT_TRUE(host.start());
    host.setHostSampleRate(hostRate);
    host.transport.flags = OVN::AB::TransportInfo::kPlaying | OVN::AB::TransportInfo::kTempoAndSignatureValid;

    HostBuffers in(2, kLargestBlock), out(2, kLargestBlock);
    for (uint32_t f = 0; f < kLargestBlock; ++f)
        in.channels[f % 2][f] = float(f % 97) / 97.0f;

    auto renderRound = [&](bool counted) {
        for (uint32_t frames : kBlockSizes) {
            // Another thread's parameter changes and the host's MIDI for this block.
            host.queueParameterChange(frames % 7, 0.5f, frames / 2);
            host.queueParameterChange(3, 0.25f, 0);
            host.addMidi(frames / 3, 0x90, 64, 90);
            host.addMidi(frames - 1, 0x80, 64, 0);
            host.transport.tempo = counted ? 100.0f + float(frames % 5) : 120.0f;
            if (counted) {
                AudioScope scope;
                host.render(in.data(), out.data(), frames, hostRate);
            } else {
                host.render(in.data(), out.data(), frames, hostRate);
            }
        }
    };
    renderRound(false); // warm-up outside the scope

    const uint64_t allocations = vt_test::heapCallsTotal();
    const uint64_t locks = vt_test::blockingLocksTotal();
    const int processCalls = fake.processCalls;
    for (int round = 0; round < 20; ++round)
        renderRound(true);
    EXPECT_EQ(vt_test::heapCallsTotal(), allocations);
    EXPECT_EQ(vt_test::blockingLocksTotal(), locks);
    EXPECT_EQ(fake.processCalls, processCalls + 20 * int(std::size(kBlockSizes)));
    EXPECT_EQ(host.eventPool().blockCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(HostRates, InterfaceRealtime, testing::Values(44100u, 48000u, 88200u, 96000u));

} // namespace
