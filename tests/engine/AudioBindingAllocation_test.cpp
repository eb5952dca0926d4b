// No allocation in the audio-thread paths of the rack units, their bindings, the process
// lists and the audio pass hand-shake (the counters of support/RealtimeCounters.h).

#include "support/ComponentFakes.h"
#include "support/RealtimeCounters.h"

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

TEST(AudioBindingAllocation, RackPassesAndSwitchingAllocateNothing)
{
    FakeRoot::installLookup();
    FakeRoot root;
    root.setRate(44100.0f, 512);
    OVN::VLTR::DB::Rack documentRack;
    root.adopt(&documentRack);
    OVN::VLTR::AUDIO::Rack rack(false);
    std::vector<std::unique_ptr<TestUnit>> units;
    std::vector<OVN::VLTR::COMP::Component*> order;
    for (int i = 0; i < 4; ++i) {
        auto unit = std::make_unique<TestUnit>(1000 + i);
        unit->withSource = i == 1; // a modulator: switching it off resets its targets
        unit->onOffSwitch = i != 3;
        root.adopt(unit.get());
        unit->attachToRack(&documentRack);
        unit->configure();
        documentRack.append(unit.get(), true);
        order.push_back(unit.get());
        units.push_back(std::move(unit));
    }
    rack.rebuildProcessList(order, &root.timeInfoBroadcaster());
    OVN::VLTR::COMP::ParameterBase* power = units[1]->audio()->findParameter("Pwr");

    {
        CountingScope scope;
        for (int i = 0; i < 200; ++i) {
            EXPECT_TRUE(rack.process(300));
            // Host automation of the unit's switch and of a value, as the audio thread does it.
            power->setValue(i % 2 == 0);
            power->setNormalizedValue(i % 3 == 0 ? 1.0f : 0.0f);
            units[0]->binding().gain->setValue(static_cast<float>(i % 10) / 10.0f);
            units[2]->switchOff(i % 2 == 0);
            units[2]->switchOn(i % 3 == 0);
            (void)units[i % 4]->isSwitchedOff();
            (void)units[i % 4]->audio()->isOff();
            units[i % 4]->effect().fadeOutDone();
        }
        EXPECT_EQ(scope.allocations(), 0);
    }
    EXPECT_GT(root.control.modulation.resets.load(), 0);
    EXPECT_GT(units[0]->effect().processedFrames.load(), 0);
    // Control steps run for units that are on (the unit without switch started on), process
    // functions whatever the switch.
    EXPECT_EQ(units[0]->effect().controlSteps.load(), 0);
    EXPECT_GT(units[3]->effect().controlSteps.load(), 0);
    rack.clearProcessList();
    for (auto& unit : units)
        documentRack.remove(unit.get(), false);
    FakeRoot::removeLookup();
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
