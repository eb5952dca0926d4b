// The audio rack: internal blocks and control-rate passes, pass-through, the hand-over with
// fades (audio-thread swap, time-out swap, immediate swap), the global-effects list, errors
// on the audio thread and the background service of units.

#include "support/AudioRackFakes.h"

#include "engine/inout/InOutProcessorCompAU.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <future>
#include <limits>
#include <thread>

using namespace vt_test;
using OVN::VLTR::COMP::AudioSystemData;
using DB::SoundDatabase;

namespace {

std::vector<float> renderSpan(RackBench& bench, int32_t frames);

// ---- internal blocks ----

TEST(AudioRackBlocks, SpansAreCutIntoInternalBlocksWithControlPassesBetween)
{
    RackBench bench;
    bench.add();
    bench.setPower(SoundDatabase::kPowerMuted); // the rebuild swaps at once
    bench.rack->rebuildProcessLists();
    bench.log.take();
    HostBlock host(2, 2, 1024);

    struct Step {
        int32_t frames;
        std::vector<int32_t> calls; // process frame counts, -1 = control step
    };
    // After prepare the first span begins with the control-rate pass; a span that ends on a
    // block boundary leaves it to the next call.
    const Step steps[] = {
        {300, {-1, 128, -1, 128, -1, 44}},
        {100, {84, -1, 16}},
        {112, {112}},
        {5, {-1, 5}},
        {1, {1}},
    };
    for (const Step& step : steps) {
        AudioSystemData span = host.span(0, step.frames);
        bench.rack->process(span);
        EXPECT_EQ(bench.log.take(), step.calls) << step.frames;
        EXPECT_EQ(span.framesNotProcessed, 0);
        EXPECT_EQ(span.spanOffset, step.frames);
    }
    EXPECT_LE(bench.rack->internalBlockSize(), 128);
}

TEST(AudioRackBlocks, InternalBlocksNeverExceed128Frames)
{
    RackBench bench(48000.0f, 512);
    bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    bench.log.take();
    HostBlock host(2, 2, 1024);
    AudioSystemData span = host.span(0, 1000);
    bench.rack->process(span);
    const std::vector<int32_t> calls = bench.log.take();
    int32_t total = 0;
    for (int32_t call : calls) {
        EXPECT_LE(call, 128);
        total += std::max(call, 0);
    }
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(bench.rack->internalBlockSize(), 128);
}

// The chain runs on the span's own frames; frames of the host block outside it stay.
TEST(AudioRackBlocks, ChainRunsOnTheSpanFramesOnly)
{
    RackBench bench;
    bench.add().rackEffect().scale.store(0.5f);
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    // Let the fade-in of the swap run out first.
    HostBlock warm(2, 2, 2048);
    for (int i = 0; i < 8; ++i) {
        AudioSystemData span = warm.span(0, 128);
        bench.rack->process(span);
    }
    ASSERT_EQ(bench.rack->fadeCounter(), 0);
    HostBlock host(2, 2, 256);
    AudioSystemData span = host.span(100, 60);
    bench.rack->process(span);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ(host.out[static_cast<size_t>(c)][static_cast<size_t>(i)],
                            i >= 100 && i < 160 ? 0.125f : 7.0f)
                << c << " " << i;
    EXPECT_FLOAT_EQ(bench.rack->outputLevel(0), 0.125f);
    EXPECT_EQ(bench.services.transports.load(), 9);
}

// While another thread holds the rack (the editor swapping the lists), a span is silent: only
// its own frames, also when it starts in the middle of the host block.
TEST(AudioRackBlocks, BusyRackGivesASilentSpan)
{
    RackBench bench;
    RackUnit& unit = bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    HostBlock other(2, 3, 256, 0.5f);
    std::atomic<bool> tried{false};
    // The unit runs while this thread holds the rack; a render call from a second thread
    // meanwhile finds it busy.
    unit.rackEffect().duringProcess = [&] {
        if (tried.exchange(true))
            return;
        std::thread render([&] {
            AudioSystemData span = other.span(100, 60);
            bench.rack->process(span);
        });
        render.join();
    };
    renderSpan(bench, 64);
    ASSERT_TRUE(tried.load());
    for (size_t c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ(other.out[c][static_cast<size_t>(i)], i >= 100 && i < 160 ? 0.0f : 7.0f) << c << " " << i;
}

// ---- pass-through ----

TEST(AudioRackBypass, PassThroughCopiesTheMainPairAndSilencesTheRest)
{
    struct Case {
        int32_t inputs, outputs;
        std::vector<float> expected; // per output channel
    };
    // Inputs hold 1, 2, ... per channel; outputs start at 7.
    const Case cases[] = {
        {1, 2, {1, 1}},
        {2, 2, {1, 2}},
        {0, 2, {0, 0}},
        {1, 4, {1, 1, 0, 0}}, // auxiliary outputs never read past the inputs
        {2, 3, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        RackBench bench;
        bench.add();
        bench.setPower(SoundDatabase::kPowerMuted);
        bench.rack->rebuildProcessLists();
        bench.log.take();
        OVN::VLTR::COMP::InOutProcessorCompAU inOut;
        inOut.createParameters();
        inOut.findParameter("VBP")->setValue(true);
        bench.rack->setInOutProcessor(&inOut);
        HostBlock host(c.inputs, c.outputs, 64);
        for (int32_t i = 0; i < c.inputs; ++i)
            std::fill(host.in[static_cast<size_t>(i)].begin(), host.in[static_cast<size_t>(i)].end(),
                      static_cast<float>(i + 1));
        const int32_t fadeBefore = bench.rack->fadeCounter();
        AudioSystemData span = host.span(16, 32);
        bench.rack->process(span);
        for (int32_t o = 0; o < c.outputs; ++o) {
            EXPECT_FLOAT_EQ(host.out[static_cast<size_t>(o)][16], c.expected[static_cast<size_t>(o)]) << o;
            EXPECT_FLOAT_EQ(host.out[static_cast<size_t>(o)][47], c.expected[static_cast<size_t>(o)]) << o;
            EXPECT_FLOAT_EQ(host.out[static_cast<size_t>(o)][48], 7.0f) << o;
        }
        // Neither the chain, nor the control pass, nor the fade ran.
        EXPECT_TRUE(bench.log.take().empty());
        EXPECT_EQ(bench.rack->fadeCounter(), fadeBefore);
        EXPECT_EQ(bench.services.modulationUpdates.load(), 0);
        bench.rack->setInOutProcessor(nullptr);
    }
}

// The input/output stage gets the rack's buses and reads and writes the span through them.
TEST(AudioRackBypass, InOutStageIsBoundToTheBuses)
{
    RackBench bench;
    OVN::VLTR::COMP::InOutProcessorCompAU inOut;
    inOut.createParameters();
    inOut.resetParametersToDefaults();
    inOut.processor().initialize();
    inOut.prepare(88200.0f, 128);
    inOut.processor().setMasterAmp(OVN::VLTR::COMP::InOutProcessorCompAU::kDefaultMasterVolume);
    // The unit's own control pass (it runs from the main list in a full rack) settles the
    // master gain at its 0 dB default.
    for (int i = 0; i < 32; ++i)
        inOut.controlFunction()(inOut.effect());
    bench.rack->setInOutProcessor(&inOut);
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    HostBlock host(1, 2, 64, 0.01f);
    // Past the fade-in, which scales the outputs after the stage measured them.
    for (int i = 0; i < 16; ++i) {
        AudioSystemData span = host.span(0, 64);
        bench.rack->process(span);
    }
    EXPECT_NEAR(bench.rack->mainBus().buffers[0][0], 0.01f, 1e-6f); // mono input read into both sides
    EXPECT_NEAR(bench.rack->mainBus().buffers[1][0], 0.01f, 1e-6f);
    float peak = 0.0f;
    for (float v : host.out[0])
        peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(bench.rack->outputLevel(0), peak);
}

// ---- hand-over ----

// Renders a span of constant input and returns its output frames of channel 0.
std::vector<float> renderSpan(RackBench& bench, int32_t frames)
{
    HostBlock host(2, 2, frames, 1.0f);
    AudioSystemData span = host.span(0, frames);
    bench.rack->process(span);
    return host.out[0];
}

void expectRamp(const std::vector<float>& out, float reference, float from, float to, const char* what, int span)
{
    EXPECT_NEAR(out.front() / reference, from, 1e-4f) << what << " span " << span;
    EXPECT_NEAR(out.back() / reference, to, 1e-4f) << what << " span " << span;
}

TEST(AudioRackHandOver, AudioThreadSwapsBetweenFadesOf10Milliseconds)
{
    RackBench bench;
    RackUnit& leaving = bench.add();
    leaving.rackEffect().scale.store(0.5f);
    RackUnit& staying = bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    const float before = renderSpan(bench, 128).back(); // 0.5: the old chain at full gain
    ASSERT_FLOAT_EQ(before, 0.5f);

    // The structure changes: the first unit leaves the chain.
    bench.remove(leaving);
    bench.setPower(SoundDatabase::kPowerProcessing);
    std::thread editor([&] { bench.rack->rebuildProcessLists(); });
    while (!bench.rack->isSwapPending())
        std::this_thread::yield();
    EXPECT_EQ(bench.rack->fadeCounter(), 882); // 10 ms at 88200 Hz

    // Seven spans fade out: 6 x 128 + 114 frames.
    for (int span = 0; span < 7; ++span) {
        const std::vector<float> out = renderSpan(bench, 128);
        const float from = static_cast<float>(882 - 128 * span) / 882.0f;
        const float to = static_cast<float>(std::max(0, 882 - 128 * (span + 1))) / 882.0f;
        expectRamp(out, 0.5f, from, to, "fade-out", span);
        EXPECT_EQ(leaving.stops, 0);
    }
    EXPECT_EQ(bench.rack->fadeCounter(), 0);
    EXPECT_TRUE(bench.rack->isSwapPending());
    // The eighth span swaps at its start and fades the new chain in from 0.
    for (int span = 0; span < 7; ++span) {
        const std::vector<float> out = renderSpan(bench, 128);
        const float from = 1.0f - static_cast<float>(882 - 128 * span) / 882.0f;
        const float to = 1.0f - static_cast<float>(std::max(0, 882 - 128 * (span + 1))) / 882.0f;
        expectRamp(out, 1.0f, from, to, "fade-in", span);
    }
    editor.join();
    EXPECT_TRUE(bench.rack->wasSwappedByAudio());
    EXPECT_FALSE(bench.rack->isSwapPending());
    EXPECT_EQ(bench.rack->fadeCounter(), 0);
    EXPECT_FLOAT_EQ(renderSpan(bench, 64).back(), 1.0f);
    // The unit that left is stopped once, after the swap; the one that stayed is not.
    EXPECT_EQ(leaving.stops, 1);
    EXPECT_EQ(staying.stops, 0);
    EXPECT_FALSE(leaving.isInChain());
    EXPECT_TRUE(staying.isInChain());
    EXPECT_EQ(bench.rack->mainList().audioEntries().size(), 1u);
    EXPECT_GE(bench.root.host.rebuilds, 2);
}

TEST(AudioRackHandOver, FadeLengthFollowsTheRate)
{
    const std::pair<float, int32_t> cases[] = {{88200.0f, 882}, {96000.0f, 960}, {44100.0f, 441}};
    for (const auto& [rate, frames] : cases) {
        RackBench bench(rate, 128);
        bench.add();
        bench.setPower(SoundDatabase::kPowerPassThrough);
        bench.rack->rebuildProcessLists();
        EXPECT_EQ(bench.rack->fadeCounter(), -frames) << rate;
    }
}

// A fade-out counter smaller than the span ramps over the whole span, to 0 at its end.
TEST(AudioRackHandOver, FadeStretchesOverTheWholeSpan)
{
    RackBench bench;
    bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    bench.setPower(SoundDatabase::kPowerProcessing);
    std::thread editor([&] { bench.rack->rebuildProcessLists(); });
    while (!bench.rack->isSwapPending())
        std::this_thread::yield();
    // 882 -> 100 with spans of 782 frames, then one span of 512 ramps from 100/882 to 0.
    renderSpan(bench, 782);
    ASSERT_EQ(bench.rack->fadeCounter(), 100);
    const std::vector<float> out = renderSpan(bench, 512);
    expectRamp(out, 1.0f, 100.0f / 882.0f, 0.0f, "short fade", 0);
    EXPECT_NEAR(out[256], 100.0f / 882.0f * (1.0f - 256.0f / 511.0f), 1e-4f);
    renderSpan(bench, 64); // swaps
    editor.join();
    EXPECT_TRUE(bench.rack->wasSwappedByAudio());
}

// A host block split into two spans fades each span over its own frames; the counter falls
// by the sum of both.
TEST(AudioRackHandOver, SplitHostBlockFadesEachSpanOverItsOwnFrames)
{
    RackBench bench;
    bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    bench.setPower(SoundDatabase::kPowerProcessing);
    std::thread editor([&] { bench.rack->rebuildProcessLists(); });
    while (!bench.rack->isSwapPending())
        std::this_thread::yield();
    HostBlock host(2, 2, 128, 1.0f);
    AudioSystemData first = host.span(0, 50);
    bench.rack->process(first);
    AudioSystemData second = host.span(50, 78);
    bench.rack->process(second);
    EXPECT_EQ(bench.rack->fadeCounter(), 882 - 128);
    const std::vector<float>& out = host.out[0];
    EXPECT_NEAR(out[0], 1.0f, 1e-5f);
    EXPECT_NEAR(out[49], 832.0f / 882.0f, 1e-5f);
    EXPECT_NEAR(out[50], 832.0f / 882.0f, 1e-5f);
    EXPECT_NEAR(out[127], 754.0f / 882.0f, 1e-5f);
    for (int i = 0; i < 16; ++i)
        renderSpan(bench, 128);
    editor.join();
}

// Without render calls the editor swaps after the time-out and arms a fade-in from 0.
TEST(AudioRackHandOver, EditorSwapsAfterTheTimeOutWithoutRenderCalls)
{
    RackBench bench;
    RackUnit& leaving = bench.add();
    bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    bench.remove(leaving);
    bench.setPower(SoundDatabase::kPowerProcessing);
    const auto start = std::chrono::steady_clock::now();
    bench.rack->rebuildProcessLists();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(340));
    EXPECT_FALSE(bench.rack->wasSwappedByAudio());
    EXPECT_FALSE(bench.rack->isSwapPending());
    EXPECT_EQ(bench.rack->fadeCounter(), -882);
    EXPECT_EQ(bench.rack->mainList().audioEntries().size(), 1u);
    // The units that left are stopped and the host's slots restored also on this path.
    EXPECT_EQ(leaving.stops, 1);
    EXPECT_GE(bench.root.host.rebuilds, 2);
    const std::vector<float> out = renderSpan(bench, 128);
    expectRamp(out, 1.0f, 0.0f, 128.0f / 882.0f, "fade-in", 0);
}

// With the engine not processing the editor swaps at once; the fade-in plays once spans come.
TEST(AudioRackHandOver, ImmediateSwapWhenTheEngineDoesNotProcess)
{
    const int32_t states[] = {SoundDatabase::kPowerPassThrough, SoundDatabase::kPowerMuted,
                              SoundDatabase::kPowerNotReady};
    for (int32_t state : states) {
        RackBench bench;
        RackUnit& unit = bench.add();
        bench.setPower(state);
        const auto start = std::chrono::steady_clock::now();
        bench.rack->rebuildProcessLists();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << state;
        EXPECT_EQ(bench.rack->fadeCounter(), -882) << state;
        EXPECT_FALSE(bench.rack->isSwapPending());
        ASSERT_EQ(bench.rack->mainList().audioEntries().size(), 1u);
        EXPECT_EQ(bench.rack->mainList().audioEntries()[0].unit, &unit);
        EXPECT_TRUE(unit.isInChain());
        EXPECT_EQ(bench.rack->pendingList().audioEntries().size(), 0u);
    }
}

// A rebuild during a fade-in starts again with a fade-out from full gain.
TEST(AudioRackHandOver, RebuildDuringFadeInRestartsTheFadeOut)
{
    RackBench bench;
    bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    renderSpan(bench, 128);
    ASSERT_EQ(bench.rack->fadeCounter(), -754);
    bench.setPower(SoundDatabase::kPowerProcessing);
    std::thread editor([&] { bench.rack->rebuildProcessLists(); });
    while (!bench.rack->isSwapPending())
        std::this_thread::yield();
    EXPECT_EQ(bench.rack->fadeCounter(), 882);
    const std::vector<float> out = renderSpan(bench, 128);
    expectRamp(out, 1.0f, 1.0f, 754.0f / 882.0f, "restart", 0);
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    editor.join();
    EXPECT_TRUE(bench.rack->wasSwappedByAudio());
}

// Every unit of a rebuilt list is told again, so a unit learns about a neighbour that left.
TEST(AudioRackHandOver, EveryUnitOfTheNewListIsToldAfterEachRebuild)
{
    RackBench bench;
    RackUnit& amp = bench.add(1000);
    RackUnit& cabinet = bench.add(2000);
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    EXPECT_EQ(amp.rackBinding().links.load(), 1);
    EXPECT_EQ(cabinet.rackBinding().links.load(), 1);

    bench.remove(cabinet);
    bench.rack->rebuildProcessLists();
    EXPECT_EQ(amp.rackBinding().links.load(), 2);
    EXPECT_EQ(cabinet.rackBinding().links.load(), 1);
    EXPECT_FALSE(cabinet.isInChain());
    EXPECT_TRUE(amp.isInChain());

    RackUnit& added = bench.add(3000);
    bench.rack->rebuildProcessLists();
    EXPECT_EQ(amp.rackBinding().links.load(), 3);
    EXPECT_EQ(added.rackBinding().links.load(), 1);
    EXPECT_EQ(cabinet.rackBinding().links.load(), 1);
}

// A slot table that binds the units of one rack when it is rebuilt.
class RackSlotTable : public DB::HostAutomationDatabase {
public:
    void rebuild() override
    {
        clearSlots();
        for (OVN::VLTR::COMP::Component* unit = rack->first(); unit != nullptr; unit = unit->next())
            bindComponent(unit);
        rebuilds.fetch_add(1);
    }
    DB::Rack* rack = nullptr;
    std::atomic<int> rebuilds{0};
};

RackSlotTable* g_slotTable = nullptr;

// No host value reaches the chain while it changes: the slot bindings are dropped before the
// fade-out starts and bound again once the new chain runs.
TEST(AudioRackHandOver, HostAutomationSlotsAreEmptyDuringTheSwap)
{
    RackBench bench;
    RackSlotTable slots;
    slots.rack = &bench.documentRack;
    bench.root.adopt(&slots);
    g_slotTable = &slots;
    DB::HostAutomationDatabase::setRootLookup([](DB::Database*) -> DB::HostAutomationDatabase* { return g_slotTable; });

    // Units entering the rack get their slots from the table.
    RackUnit& leaving = bench.add();
    RackUnit& staying = bench.add();
    slots.rebuild();
    OVN::VLTR::COMP::ParameterBase* const gain = staying.audio()->findParameter("G");
    ASSERT_NE(gain, nullptr);
    const int32_t slot = gain->hostIndex();
    ASSERT_GE(slot, 0);
    ASSERT_EQ(slots.boundParameter(slot), gain);
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    EXPECT_EQ(slots.boundParameter(slot), gain);
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);

    bench.remove(leaving);
    bench.setPower(SoundDatabase::kPowerProcessing);
    const int rebuildsBefore = slots.rebuilds.load();
    std::thread editor([&] { bench.rack->rebuildProcessLists(); });
    while (!bench.rack->isSwapPending())
        std::this_thread::yield();
    // Fading out, then swapping at the start of the eighth span: every slot is empty.
    for (int span = 0; span < 7; ++span) {
        for (int32_t s = 0; s < DB::HostAutomationDatabase::slotCount; ++s)
            ASSERT_EQ(slots.boundParameter(s), nullptr) << "span " << span << " slot " << s;
        renderSpan(bench, 128);
    }
    ASSERT_TRUE(bench.rack->isSwapPending());
    EXPECT_EQ(slots.boundParameter(slot), nullptr);
    EXPECT_EQ(slots.rebuilds.load(), rebuildsBefore);
    for (int span = 0; span < 8; ++span)
        renderSpan(bench, 128);
    editor.join();
    EXPECT_TRUE(bench.rack->wasSwappedByAudio());
    // Bound again after the swap, to the unit that stayed only.
    EXPECT_EQ(slots.rebuilds.load(), rebuildsBefore + 1);
    EXPECT_EQ(slots.boundParameter(slot), gain);
    EXPECT_EQ(slots.boundParameter(leaving.audio()->findParameter("G")->hostIndex()), nullptr);

    g_slotTable = nullptr;
}

// ---- global effects ----

TEST(AudioRackGlobalEffects, ContainerGetsItsOwnListRebuiltOnlyWhenChanged)
{
    RackBench bench;
    auto& container = bench.add<RackContainer>(99000);
    bench.documentRack.setGlobalFxUnit(&container);
    RackUnit& inside = bench.add(2000, &container);
    inside.rackEffect().scale.store(0.5f);
    RackUnit& main = bench.add(3000);
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.services.globalChanges = 1;
    bench.rack->rebuildProcessLists();
    EXPECT_EQ(bench.services.globalChanges, 0);
    ASSERT_NE(bench.rack->globalList(), nullptr);
    ASSERT_EQ(bench.rack->globalList()->audioEntries().size(), 1u);
    EXPECT_EQ(bench.rack->globalList()->audioEntries()[0].unit, &inside);
    // The main chain leaves out the container and everything inside it.
    ASSERT_EQ(bench.rack->mainList().audioEntries().size(), 1u);
    EXPECT_EQ(bench.rack->mainList().audioEntries()[0].unit, &main);

    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    EXPECT_FLOAT_EQ(renderSpan(bench, 128).back(), 0.5f);

    // Unchanged: the same list, its unit neither stopped nor taken out.
    const OVN::VLTR::AUDIO::ProcessList* global = bench.rack->globalList();
    bench.rack->rebuildProcessLists();
    EXPECT_EQ(bench.rack->globalList(), global);
    EXPECT_TRUE(inside.isInChain());
    EXPECT_EQ(inside.stops, 0);

    // A switched-off container runs neither its audio nor its control functions.
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    container.switchOff(false);
    bench.log.take();
    const int controls = inside.rackEffect().controlSteps.load();
    EXPECT_FLOAT_EQ(renderSpan(bench, 300).back(), 1.0f);
    EXPECT_EQ(inside.rackEffect().controlSteps.load(), controls);
}

// ---- errors on the audio thread ----

TEST(AudioRackErrors, FailingUnitSilencesItsBlockAndTheRackGoesOn)
{
    RackBench bench;
    RackUnit& unit = bench.add();
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    for (int i = 0; i < 8; ++i)
        renderSpan(bench, 128);
    EXPECT_FALSE(bench.rack->takeAudioError());

    unit.rackEffect().throwInProcess.store(true);
    const std::vector<float> failed = renderSpan(bench, 128);
    EXPECT_TRUE(std::all_of(failed.begin(), failed.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(bench.rack->takeAudioError());
    EXPECT_FALSE(bench.rack->takeAudioError());
    EXPECT_GE(bench.rack->audioErrorCount(), 1u);
    // The unit's pass mark was cleared: a waiter returns at once.
    EXPECT_FALSE(unit.audio()->audioPassRecord().inAudioPass());
    auto waiter = std::async(std::launch::async, [&] {
        unit.audio()->audioPassRecord().waitForAudioPass();
        unit.audio()->audioPassRecord().endService();
    });
    waiter.get();

    unit.rackEffect().throwInProcess.store(false);
    unit.rackEffect().throwInControl.store(true);
    renderSpan(bench, 128);
    EXPECT_FALSE(unit.audio()->audioPassRecord().inAudioPass());
    unit.rackEffect().throwInControl.store(false);
    renderSpan(bench, 128);
    EXPECT_FLOAT_EQ(renderSpan(bench, 128).back(), 1.0f);
}

// ---- background service ----

TEST(AudioRackBackground, ScheduleCancelAndRepeatWhileWorkRemains)
{
    RackBench bench;
    RackUnit& unit = bench.add();
    std::atomic<int> remaining{3};
    std::promise<void> done;
    unit.rackBinding().step = [&] {
        const int left = --remaining;
        if (left == 0)
            done.set_value();
        return left > 0;
    };
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists(); // the unit enters the list and schedules itself
    EXPECT_TRUE(bench.rack->isBackgroundServiceScheduled(unit.audio()));
    bench.rack->scheduleBackgroundService(unit.audio()); // twice: still one entry
    bench.rack->wakeBackgroundWorker();
    done.get_future().wait();
    EXPECT_EQ(unit.rackBinding().steps.load(), 3); // repeated until no work remained
    bench.rack->cancelBackgroundService(unit.audio());
    EXPECT_FALSE(bench.rack->isBackgroundServiceScheduled(unit.audio()));
    bench.rack->cancelBackgroundService(unit.audio()); // not scheduled: nothing happens
    // A binding without a background step is refused.
    TestUnit plain(4000);
    bench.root.adopt(&plain);
    plain.configure();
    EXPECT_THROW(bench.rack->scheduleBackgroundService(plain.audio()), std::invalid_argument);
}

// A failing step is recorded; the worker stays alive and serves the other units.
TEST(AudioRackBackground, FailingStepDoesNotEndTheWorker)
{
    RackBench bench;
    RackUnit& failing = bench.add(1000);
    RackUnit& healthy = bench.add(1001);
    failing.rackBinding().step = []() -> bool { throw std::runtime_error("cannot prepare"); };
    std::atomic<int> served{0};
    std::promise<void> twice;
    healthy.rackBinding().step = [&] {
        if (++served == 2)
            twice.set_value();
        return false;
    };
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    bench.rack->wakeBackgroundWorker();
    while (served.load() < 1)
        std::this_thread::yield();
    bench.rack->wakeBackgroundWorker();
    twice.get_future().wait();
    EXPECT_GE(bench.rack->backgroundWorker().failedPasses(), 1u);
    EXPECT_EQ(bench.rack->backgroundWorker().firstError(), "cannot prepare");
}

// A unit the audio thread is inside does not hold up the rest: the set stays usable, and a
// cancelled unit is never served.
TEST(AudioRackBackground, WaitingOnOneUnitDoesNotBlockTheSet)
{
    RackBench bench;
    RackUnit& busy = bench.add(1000);
    RackUnit& other = bench.add(1001);
    busy.rackBinding().step = [] { return false; };
    other.rackBinding().step = [] { return false; };
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    // Order of service follows the set (by address): make sure "busy" comes first.
    RackUnit& first = std::less<>()(busy.audio(), other.audio()) ? busy : other;
    RackUnit& second = &first == &busy ? other : busy;

    first.audio()->audioPassRecord().enter(); // the audio thread is inside
    bench.rack->wakeBackgroundWorker();
    while (!first.audio()->audioPassRecord().waiting())
        std::this_thread::yield();
    // The worker sleeps on the first unit; the set is free meanwhile.
    bench.rack->cancelBackgroundService(second.audio());
    EXPECT_FALSE(bench.rack->isBackgroundServiceScheduled(second.audio()));
    first.audio()->audioPassRecord().leave();
    // Cancelling the unit in service waits until the worker let go of it.
    bench.rack->cancelBackgroundService(first.audio());
    EXPECT_FALSE(first.audio()->audioPassRecord().inService());
    EXPECT_EQ(second.rackBinding().steps.load(), 0);
}

// Cancelling a unit whose step runs returns only after the step ended.
TEST(AudioRackBackground, CancelWaitsForTheStepInProgress)
{
    RackBench bench;
    RackUnit& unit = bench.add();
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stepEnded{false};
    unit.rackBinding().step = [&] {
        entered.set_value();
        released.wait();
        stepEnded.store(true);
        return false;
    };
    bench.setPower(SoundDatabase::kPowerMuted);
    bench.rack->rebuildProcessLists();
    bench.rack->wakeBackgroundWorker();
    entered.get_future().wait();
    std::atomic<bool> sawEnded{false};
    std::thread canceller([&] {
        bench.rack->cancelBackgroundService(unit.audio());
        sawEnded.store(stepEnded.load());
    });
    release.set_value();
    canceller.join();
    EXPECT_TRUE(sawEnded.load());
}

TEST(AudioRackBackground, TapeDeckLoadsRunBeforeTheUnits)
{
    RackBench bench;
    bench.root.initialize();
    ASSERT_TRUE(bench.root.isInitialized());
    bench.services.tapeLoadPending.store(true);
    bench.rack->wakeBackgroundWorker();
    while (bench.rack->backgroundWorker().passes() < 1)
        std::this_thread::yield();
    EXPECT_EQ(bench.services.tapeLoads.load(), 3); // deck 1, then deck 2
}

} // namespace
