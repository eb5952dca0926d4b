// The slot table while the rack hands over: the editor thread clears and rebuilds it (and
// renumbers the rack) while an audio thread applies host values through it without a lock
// and the host's main thread asks about slots under the try-locked map mutex.

#include "HostAutomationFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace vt_test;
using DB::AutomationScope;

TEST_F(HostAutomationRack, SlotTableIsReadWithoutLockWhileTheEditorRebuildsIt)
{
    SlotUnit& a = add(1000, ids(4));
    SlotUnit& b = add(1000, ids(4));
    (void)a;
    (void)b;
    std::atomic<bool> stop{false};
    std::atomic<int> applied{0};
    std::atomic<int> answered{0};

    std::thread audio([&] {
        float value = 0.0f;
        while (!stop.load(std::memory_order_acquire)) {
            for (int32_t slot = 16; slot < 24; ++slot) {
                value = value > 0.9f ? 0.0f : value + 0.01f;
                if (host.applyHostValue(slot, value))
                    applied.fetch_add(1, std::memory_order_relaxed);
                (void)host.getValue(slot);
            }
        }
    });
    std::thread hostMain([&] {
        std::string text;
        DB::AutomatableParameter record;
        while (!stop.load(std::memory_order_acquire)) {
            for (int32_t slot = 16; slot < 24; ++slot) {
                if (host.valueToText(slot, 0.5, text))
                    answered.fetch_add(1, std::memory_order_relaxed);
                (void)host.parameterForSlot(slot);
                (void)host.recordForSlot(slot, record);
            }
        }
    });

    for (int round = 0; round < 300; ++round) {
        host.clearSlots();
        host.rebuild();
        if (round % 10 == 0)
            host.reassignScope(AutomationScope::Rack);
    }
    // Let both readers see a bound table at least once before stopping.
    while (applied.load(std::memory_order_relaxed) == 0 || answered.load(std::memory_order_relaxed) == 0)
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    audio.join();
    hostMain.join();

    for (int32_t slot = 16; slot < 24; ++slot)
        ASSERT_NE(host.boundParameter(slot), nullptr);
}

} // namespace
