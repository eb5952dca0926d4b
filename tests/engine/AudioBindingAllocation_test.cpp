// No allocation in the audio-thread paths of the rack units, their bindings, the audio rack
// and its process lists and the audio pass hand-shake (the counters of
// tests/support/RealtimeCounters.h).

#include "support/AudioRackFakes.h"
#include "tests/support/RealtimeCounters.h"

#include "engine/audio/Rack.h"
#include "engine/comp/AudioPassRecord.h"
#include "engine/dsp/EffectBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <thread>

namespace {
using CountingScope = vt_test::RealtimeScope;
} // namespace

using namespace vt_test;
using OVN::DSP::EffectBase;
using OVN::VLTR::COMP::AudioPassRecord;
using OVN::VLTR::COMP::AudioSystemData;

namespace {

TEST(AudioBindingAllocation, CountingScopeSeesAllocations)
{
    CountingScope scope;
    // Through volatile pointers, so that the compiler cannot drop the pairs.
    int* volatile p = new int(3);
    delete p;
    void* volatile q = std::malloc(16);
    std::free(q);
    EXPECT_EQ(scope.allocations(), 2);
}

// A steady-state render (internal blocks, control passes, the global effects, a fade-in)
// allocates nothing and takes no blocking lock, also while units are switched from the audio
// thread.
TEST(AudioBindingAllocation, RackPassesAndSwitchingAllocateNothing)
{
    RackBench bench(44100.0f, 128);
    auto& container = bench.add<RackContainer>(99000);
    bench.documentRack.setGlobalFxUnit(&container);
    bench.add(5000, &container);
    std::vector<RackUnit*> units;
    for (int i = 0; i < 4; ++i) {
        // Unit 1 is a modulator: switching it off resets its targets.
        RackUnit& unit = bench.add(1000 + i, nullptr, i == 1);
        units.push_back(&unit);
    }
    bench.services.globalChanges = 1;
    bench.setPower(OVN::VLTR::DB::SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    ASSERT_EQ(bench.rack->mainList().audioEntries().size(), 4u);
    ASSERT_NE(bench.rack->globalList(), nullptr);
    OVN::VLTR::COMP::ParameterBase* power = units[1]->audio()->findParameter("Pwr");
    HostBlock host(2, 2, 512, 0.1f);
    // The log would fill up; the units need not log here.
    for (RackUnit* unit : units)
        unit->rackEffect().log = nullptr;

    const uint64_t locksBefore = vt_test::blockingLocksTotal();
    {
        CountingScope scope;
        for (int i = 0; i < 200; ++i) {
            bench.log.size.store(0);
            AudioSystemData span = host.span(i % 3 == 0 ? 0 : 17, i % 3 == 0 ? 512 : 300);
            bench.rack->process(span);
            // Host automation of the unit's switch and of a value, as the audio thread does it.
            power->setValue(i % 2 == 0);
            power->setNormalizedValue(i % 3 == 0 ? 1.0f : 0.0f);
            units[0]->rackBinding().gain->setValue(static_cast<float>(i % 10) / 10.0f);
            units[2]->switchOff(i % 2 == 0);
            units[2]->switchOn(i % 3 == 0);
            (void)units[static_cast<size_t>(i % 4)]->isSwitchedOff();
            (void)units[static_cast<size_t>(i % 4)]->audio()->isOff();
            units[static_cast<size_t>(i % 4)]->rackEffect().fadeOutDone();
        }
        EXPECT_EQ(scope.allocations(), 0);
    }
    EXPECT_EQ(vt_test::blockingLocksTotal(), locksBefore);
    EXPECT_GT(units[3]->rackEffect().processedFrames.load(), 0);
    EXPECT_GT(units[3]->rackEffect().controlSteps.load(), 0);
    EXPECT_EQ(bench.rack->audioErrorCount(), 0u);
    EXPECT_GT(bench.root.control.modulation.resets.load(), 0);
}

// Leaving a unit with a worker asleep on it signals the worker without allocating.
TEST(AudioBindingAllocation, LeavingWithAWaiterAllocatesNothing)
{
    AudioPassRecord record;
    record.enter();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        record.waitForAudioPass();
        record.endService();
        done.store(true);
    });
    while (!record.waiting())
        std::this_thread::yield();
    long allocations = -1;
    {
        CountingScope scope;
        record.leave();
        allocations = scope.allocations();
    }
    worker.join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(done.load());
}

} // namespace
