// The audio-pass hand-shake across threads: the audio thread marks each call of a unit's
// functions, the rack's background worker waits until the audio thread is out of the unit,
// and the editor thread rebuilds the process lists and hands them over meanwhile.

#include "support/AudioRackFakes.h"

#include "engine/audio/BackgroundService.h"
#include "engine/audio/Rack.h"
#include "engine/comp/AudioPassRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vt_test;
using OVN::VLTR::AUDIO::BackgroundService;
using OVN::VLTR::COMP::AudioSystemData;
using OVN::VLTR::COMP::AudioPassRecord;
using OVN::VLTR::COMP::ComponentAudioBase;
using Clock = std::chrono::steady_clock;

namespace {

TEST(AudioPassRecord, WaiterReturnsAtOnceOutsideThePass)
{
    AudioPassRecord record;
    record.enter();
    record.leave();
    EXPECT_TRUE(record.processed());
    const auto start = Clock::now();
    record.waitForAudioPass();
    EXPECT_LT(Clock::now() - start, AudioPassRecord::kWaitSlice);
    EXPECT_TRUE(record.inService());
    EXPECT_FALSE(record.processed()); // cleared by the waiter
    EXPECT_FALSE(record.waiting());
    record.endService();
    EXPECT_FALSE(record.inService());
}

// The waiter never returns while the audio thread is inside the unit; it is woken when the
// audio thread leaves, without sleeping out its slice.
TEST(AudioPassRecord, WaiterReturnsOnlyAfterTheAudioThreadLeft)
{
    AudioPassRecord record;
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> entered{false};
        std::atomic<bool> left{false};
        std::thread audio([&] {
            record.enter();
            entered.store(true);
            // Stay inside until the worker waits (or a while has passed).
            const auto until = Clock::now() + std::chrono::milliseconds(round % 20 == 0 ? 5 : 0);
            while (!record.waiting() && Clock::now() < until + std::chrono::milliseconds(1))
                std::this_thread::yield();
            left.store(true);
            record.leave();
        });
        while (!entered.load())
            std::this_thread::yield();
        record.waitForAudioPass();
        EXPECT_TRUE(left.load()) << round;
        EXPECT_FALSE(record.inAudioPass()) << round;
        EXPECT_FALSE(record.waiting()) << round;
        record.endService();
        audio.join();
    }
}

// A block of samples the audio thread works on while it is current. The worker replaces it
// and frees the replaced one a step later: by then it has waited until the audio thread left
// every pass that could still hold it.
struct SampleBlock {
    std::array<float, 128> samples{};
    int generation = 0;
};

class SwappingEffect : public TestEffect {
public:
    ~SwappingEffect() override { delete current.load(); }
    std::atomic<SampleBlock*> current{new SampleBlock};
};

class SwappingBinding : public OVN::VLTR::COMP::ComponentAudio<SwappingEffect>, public BackgroundService {
public:
    explicit SwappingBinding(OVN::VLTR::AUDIO::Rack* rack) : m_rack(rack) {}
    ~SwappingBinding() override { delete m_retired; }

    OVN::VLTR::COMP::ProcessFunction processFunction() override { return &process; }
    OVN::VLTR::COMP::ControlFunction controlFunction() override { return &control; }
    void registerBackgroundWork() override { m_rack->scheduleBackgroundService(this); }

    bool runBackgroundStep() override
    {
        delete m_retired;
        auto* fresh = new SampleBlock;
        fresh->generation = ++m_generation;
        m_retired = m_effect.current.exchange(fresh);
        ++rounds;
        return false;
    }

    static void process(void* effect, int32_t frames, const OVN::VLTR::COMP::SignalRecord& record)
    {
        auto* e = static_cast<SwappingEffect*>(effect);
        SampleBlock* block = e->current.load();
        for (int32_t i = 0; i < frames; ++i)
            block->samples[static_cast<size_t>(i)] += 1.0f;
        block->samples[0] += static_cast<float>(block->generation);
        if (!record.buffers.empty() && record.buffers[0] != nullptr)
            record.buffers[0][0] = block->samples[0] * 1e-9f;
        e->processedFrames.fetch_add(frames, std::memory_order_relaxed);
    }
    static void control(void* effect) { static_cast<SwappingEffect*>(effect)->controlSteps.fetch_add(1); }

    std::atomic<int> rounds{0};

private:
    OVN::VLTR::AUDIO::Rack* m_rack;
    SampleBlock* m_retired = nullptr;
    int m_generation = 0;
};

class SwappingUnit : public TestUnit {
public:
    explicit SwappingUnit(OVN::VLTR::AUDIO::Rack* rack) : m_rack(rack) {}
    ComponentAudioBase* createAudio() override { return new SwappingBinding(m_rack); }
    SwappingBinding& swapping() { return *static_cast<SwappingBinding*>(audio()); }

private:
    OVN::VLTR::AUDIO::Rack* m_rack;
};

// The render thread runs spans without pause; the editor rebuilds the lists (each rebuild a
// hand-over with fades, the swap made by the render thread) and wakes the worker, which swaps
// the units' sample blocks between passes.
TEST(AudioPassThreads, WorkerAndHandOversWhileTheRackRuns)
{
    RackBench bench(48000.0f, 128);
    std::vector<std::unique_ptr<SwappingUnit>> units;
    for (int i = 0; i < 3; ++i) {
        auto unit = std::make_unique<SwappingUnit>(bench.rack.get());
        unit->onOffSwitch = i != 0;
        bench.root.adopt(unit.get());
        unit->attachToRack(&bench.documentRack);
        unit->configure();
        bench.documentRack.append(unit.get(), true);
        unit->switchOn(false);
        units.push_back(std::move(unit));
    }
    bench.setPower(DB::SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    for (auto& unit : units)
        ASSERT_TRUE(unit->isInChain());
    bench.setPower(DB::SoundDatabase::kPowerProcessing);

    std::atomic<bool> stop{false};
    std::atomic<int> spans{0};
    std::thread audio([&] {
        HostBlock host(2, 2, 256, 0.1f);
        int n = 0;
        while (!stop.load()) {
            AudioSystemData span = host.span(n % 2 == 0 ? 0 : 56, n % 2 == 0 ? 256 : 200);
            bench.rack->process(span);
            spans.fetch_add(1);
            // Host automation on the audio thread: the unit's switch flips with fades.
            if (++n % 7 == 0)
                units[1]->audio()->findParameter("Pwr")->setValue(n % 14 == 0);
            bench.rack->wakeBackgroundWorker();
        }
    });

    int handOvers = 0;
    int swappedByAudio = 0;
    int least = 0;
    for (int round = 0; round < 400 && (least < 50 || handOvers < 10); ++round) {
        bench.rack->wakeBackgroundWorker();
        if (round % 10 == 0) {
            bench.rack->rebuildProcessLists();
            ++handOvers;
            swappedByAudio += bench.rack->wasSwappedByAudio() ? 1 : 0;
        }
        for (auto& unit : units)
            (void)unit->isSwitchedOff();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        least = INT32_MAX;
        for (auto& unit : units)
            least = std::min(least, unit->swapping().rounds.load());
    }
    stop.store(true);
    audio.join();

    for (auto& unit : units) {
        EXPECT_GT(unit->swapping().rounds.load(), 0);
        EXPECT_GT(unit->effect().processedFrames.load(), 0);
        EXPECT_FALSE(unit->audio()->audioPassRecord().inAudioPass());
        EXPECT_TRUE(unit->isInChain());
    }
    EXPECT_GE(handOvers, 10);
    // The render thread ran all along, so it made (nearly) every swap itself.
    EXPECT_GT(swappedByAudio, 0);
    EXPECT_EQ(bench.rack->backgroundWorker().firstError(), "");
    EXPECT_EQ(bench.rack->audioErrorCount(), 0u);
    // The rack (and its worker) goes before the units.
    bench.rack.reset();
    for (auto& unit : units)
        bench.documentRack.remove(unit.get(), false);
}

// Units leave and re-enter the chain while the render thread runs: every hand-over fades out,
// swaps on the render thread and fades in; a unit that left is stopped after the swap.
TEST(AudioPassThreads, HandOverAcrossARunningRenderThread)
{
    RackBench bench(88200.0f, 128);
    RackUnit& steady = bench.add(1000);
    RackUnit& moving = bench.add(1001);
    for (auto& unit : bench.units)
        unit->rackEffect().log = nullptr;
    bench.setPower(DB::SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    bench.setPower(DB::SoundDatabase::kPowerProcessing);

    std::atomic<bool> stop{false};
    std::atomic<int> spans{0};
    std::thread audio([&] {
        HostBlock host(2, 2, 128, 0.5f);
        while (!stop.load()) {
            AudioSystemData span = host.span(0, 128);
            bench.rack->process(span);
            spans.fetch_add(1);
        }
    });
    int swappedByAudio = 0;
    for (int round = 0; round < 20; ++round) {
        if (round % 2 == 0)
            bench.remove(moving);
        else
            bench.documentRack.append(&moving, true);
        bench.rack->rebuildProcessLists();
        swappedByAudio += bench.rack->wasSwappedByAudio() ? 1 : 0;
        EXPECT_FALSE(bench.rack->isSwapPending());
        EXPECT_EQ(bench.rack->mainList().audioEntries().size(), round % 2 == 0 ? 1u : 2u);
    }
    stop.store(true);
    audio.join();
    EXPECT_GT(swappedByAudio, 0);
    EXPECT_EQ(moving.stops, 10);
    EXPECT_EQ(steady.stops, 0);
    EXPECT_EQ(bench.rack->audioErrorCount(), 0u);
}

// Scheduling and cancelling while the worker serves and the render thread runs: once cancel
// returned, the worker never touches the unit again.
TEST(AudioPassThreads, CancelledUnitIsNeverServedAgain)
{
    RackBench bench(48000.0f, 128);
    RackUnit& unit = bench.add(1000);
    RackUnit& neighbour = bench.add(1001);
    for (auto& u : bench.units)
        u->rackEffect().log = nullptr;
    std::atomic<bool> allowed{true};
    std::atomic<int> violations{0};
    unit.rackBinding().step = [&] {
        if (!allowed.load())
            violations.fetch_add(1);
        return true; // keeps the worker busy with repeated passes
    };
    neighbour.rackBinding().step = [] { return false; };
    bench.setPower(DB::SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        HostBlock host(2, 2, 128, 0.1f);
        while (!stop.load()) {
            AudioSystemData span = host.span(0, 128);
            bench.rack->process(span);
        }
    });
    for (int round = 0; round < 300; ++round) {
        allowed.store(true);
        bench.rack->scheduleBackgroundService(unit.audio());
        bench.rack->wakeBackgroundWorker();
        if (round % 10 == 0) {
            // Now and then cancel only once the worker is at it.
            const int before = unit.rackBinding().steps.load();
            while (unit.rackBinding().steps.load() == before)
                std::this_thread::yield();
        }
        bench.rack->cancelBackgroundService(unit.audio());
        allowed.store(false);
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_GT(unit.rackBinding().steps.load(), 0);
    EXPECT_EQ(bench.rack->backgroundWorker().firstError(), "");
}

} // namespace
