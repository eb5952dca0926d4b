// The audio-pass hand-shake across threads: the audio thread marks each call of a unit's
// functions, the rack's background worker waits until the audio thread is out of the unit,
// and the user-interface thread swaps process lists meanwhile.

#include "support/ComponentFakes.h"

#include "engine/audio/BackgroundWorker.h"
#include "engine/audio/Rack.h"
#include "engine/comp/AudioPassRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vt_test;
using OVN::VLTR::AUDIO::BackgroundWork;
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
// and frees the replaced one a round later: by then it has waited until the audio thread left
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

class SwappingBinding : public OVN::VLTR::COMP::ComponentAudio<SwappingEffect>, public BackgroundWork {
public:
    explicit SwappingBinding(OVN::VLTR::AUDIO::BackgroundWorker* worker) : m_worker(worker) {}
    ~SwappingBinding() override { delete m_retired; }

    OVN::VLTR::COMP::ProcessFunction processFunction() override { return &process; }
    OVN::VLTR::COMP::ControlFunction controlFunction() override { return &control; }
    void registerBackgroundWork() override { m_worker->add(audioPassRecord(), *this); }

    void runBackgroundWork() override
    {
        delete m_retired;
        auto* fresh = new SampleBlock;
        fresh->generation = ++m_generation;
        m_retired = m_effect.current.exchange(fresh);
        ++rounds;
    }

    static void process(void* effect, int32_t frames, const OVN::VLTR::COMP::SignalRecord& record)
    {
        auto* e = static_cast<SwappingEffect*>(effect);
        SampleBlock* block = e->current.load();
        for (int32_t i = 0; i < frames; ++i)
            block->samples[static_cast<size_t>(i)] += 1.0f;
        block->samples[0] += static_cast<float>(block->generation);
        if (!record.buffers.empty())
            record.buffers[0][0] = block->samples[0];
        e->processedFrames.fetch_add(frames, std::memory_order_relaxed);
    }
    static void control(void* effect) { static_cast<SwappingEffect*>(effect)->controlSteps.fetch_add(1); }

    std::atomic<int> rounds{0};

private:
    OVN::VLTR::AUDIO::BackgroundWorker* m_worker;
    SampleBlock* m_retired = nullptr;
    int m_generation = 0;
};

class SwappingUnit : public TestUnit {
public:
    explicit SwappingUnit(OVN::VLTR::AUDIO::BackgroundWorker* worker) : m_worker(worker) {}
    ComponentAudioBase* createAudio() override { return new SwappingBinding(m_worker); }
    SwappingBinding& swapping() { return *static_cast<SwappingBinding*>(audio()); }

private:
    OVN::VLTR::AUDIO::BackgroundWorker* m_worker;
};

TEST(AudioPassThreads, WorkerSwapsBlocksWhileTheRackRuns)
{
    FakeRoot root;
    root.setRate(48000.0f, 256);
    OVN::VLTR::DB::Rack documentRack;
    root.adopt(&documentRack);
    auto rack = std::make_unique<OVN::VLTR::AUDIO::Rack>(true);
    ASSERT_NE(rack->backgroundWorker(), nullptr);

    std::vector<std::unique_ptr<SwappingUnit>> units;
    std::vector<OVN::VLTR::COMP::Component*> order;
    for (int i = 0; i < 3; ++i) {
        auto unit = std::make_unique<SwappingUnit>(rack->backgroundWorker());
        unit->onOffSwitch = i != 0;
        root.adopt(unit.get());
        unit->attachToRack(&documentRack);
        unit->configure();
        documentRack.append(unit.get(), true);
        unit->switchOn(false);
        order.push_back(unit.get());
        units.push_back(std::move(unit));
    }
    rack->rebuildProcessList(order, nullptr);
    for (auto& unit : units)
        ASSERT_TRUE(unit->isInChain());

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> skipped{0};
    std::thread audio([&] {
        int n = 0;
        while (!stop.load()) {
            if (!rack->process(200))
                skipped.fetch_add(1);
            blocks.fetch_add(1);
            // Host automation on the audio thread: the unit's switch flips with fades.
            if (++n % 7 == 0)
                units[1]->audio()->findParameter("Pwr")->setValue(n % 14 == 0);
            rack->wakeBackgroundWorker();
        }
    });

    // The user-interface thread rebuilds the list now and then and polls the units.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int rebuilds = 0;
    while (Clock::now() < deadline) {
        rack->wakeBackgroundWorker();
        if (++rebuilds % 10 == 0)
            rack->rebuildProcessList(order, nullptr);
        for (auto& unit : units)
            (void)unit->isSwitchedOff();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        int least = INT32_MAX;
        for (auto& unit : units)
            least = std::min(least, unit->swapping().rounds.load());
        if (least >= 50 && blocks.load() >= 2000)
            break;
    }
    stop.store(true);
    audio.join();

    for (auto& unit : units) {
        EXPECT_GE(unit->swapping().rounds.load(), 50);
        EXPECT_GT(unit->effect().processedFrames.load(), 0);
        EXPECT_FALSE(unit->audio()->audioPassRecord().inAudioPass());
    }
    EXPECT_GE(blocks.load(), 2000);
    EXPECT_EQ(rack->backgroundWorker()->lastError(), "");
    EXPECT_LT(skipped.load(), blocks.load());
    // The worker stops before the units go.
    rack.reset();
    for (auto& unit : units)
        documentRack.remove(unit.get(), false);
}

} // namespace
