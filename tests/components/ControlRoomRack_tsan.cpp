// The control room with the "AMERICAN 2X12" cabinet set in an audio rack's background
// worker: while an audio thread runs the unit's process and control functions, the
// user-interface thread moves faders, pans and the set, the rack's worker renders and loads
// each change and the audio thread hands it over. Then audio stops in the middle of a
// hand-over: the worker's wait ends by itself and cancelling the unit's background service
// returns.

#include "components/cabinets/ControlRoomAU.h"
#include "components/cabinets/ControlRoomCabinetSet.h"
#include "engine/audio/Rack.h"
#include "engine/comp/SignalRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using namespace OVN::VLTR::COMP;

constexpr int32_t kCabinetSetId = 0;  // "AMERICAN 2X12"
constexpr float kRate = 48000.0f;
constexpr int kBlock = 128;

void waitForBlocks(const std::atomic<uint64_t>& blocks, uint64_t count)
{
    const uint64_t seen = blocks.load(std::memory_order_acquire);
    while (blocks.load(std::memory_order_acquire) < seen + count)
        std::this_thread::yield();
}

TEST(ControlRoomRackThreads, WorkerRendersWhileAudioRunsAndNeverHangs)
{
    OVN::DSP::registerCabinetModelLists();
    ASSERT_NE(OVN::DSP::findControlRoomCabinetSet(kCabinetSetId), nullptr);

    OVN::VLTR::AUDIO::Rack rack(nullptr);
    ControlRoomAU unit;
    OVN::DSP::ControlRoom& room = unit.dsp();
    unit.activate();
    unit.prepare(kRate, kBlock);
    room.setParamVolume(0.8f);
    room.setParamFader(0, 1.0f);
    room.setParamSetup(kCabinetSetId);
    room.setWaitAllowed(true);
    rack.scheduleBackgroundService(&unit);
    rack.wakeBackgroundWorker();
    // Off: the first response is loaded at once.
    while (room.isUpdatePending())
        std::this_thread::yield();
    room.switchOnNow(false);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> blocks{0};
    std::atomic<bool> badSample{false};
    std::thread audio([&] {
        std::vector<float> l(kBlock), r(kBlock);
        SignalRecord record;
        record.buffers = {l.data(), r.data()};
        const ProcessFunction process = unit.processFunction();
        const ControlFunction control = unit.controlFunction();
        double phase = 0.0;
        while (!stop.load(std::memory_order_acquire)) {
            for (int i = 0; i < kBlock; ++i) {
                l[i] = r[i] = float(0.5 * std::sin(phase));
                phase += 0.03;
            }
            unit.audioPassRecord().enter();
            process(unit.effect(), kBlock, record);
            control(unit.effect());
            unit.audioPassRecord().leave();
            for (int i = 0; i < kBlock; ++i)
                if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
                    badSample.store(true);
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    const auto& sets = OVN::DSP::controlRoomCabinetSets();
    for (int n = 0; n < 30; ++n) {
        room.setParamFader(n % 4, 0.3f + 0.02f * n);
        room.setParamPan(1, (n % 5) / 4.0f);
        if (n % 7 == 6)
            room.setParamSetup(sets[size_t(n) % sets.size()]->id);
        rack.wakeBackgroundWorker();
        if (n % 3 == 2)
            waitForBlocks(blocks, 10);
    }
    while (room.isUpdatePending() || room.isHandOverPending() || room.isCrossFadeRunning()) {
        rack.wakeBackgroundWorker();
        waitForBlocks(blocks, 2);
    }
    EXPECT_GE(room.handOverCount(), 1u);

    // Audio stops with a hand-over in flight and a newer request behind it.
    room.setParamFader(2, 0.9f);
    rack.wakeBackgroundWorker();
    while (room.isUpdatePending() && !room.isHandOverPending())
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    audio.join();
    room.setParamFader(2, 0.95f);
    rack.wakeBackgroundWorker();
    // Returns once the worker's timed wait has let go of the unit.
    rack.cancelBackgroundService(&unit);
    EXPECT_FALSE(rack.isBackgroundServiceScheduled(&unit));
    EXPECT_FALSE(badSample.load());
    EXPECT_EQ(rack.backgroundWorker().failedPasses(), 0u);
    unit.deactivate();
}

} // namespace
