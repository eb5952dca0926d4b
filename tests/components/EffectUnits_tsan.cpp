// The stomp compressor, noise gate and graphic equaliser running in a process list on an
// audio thread while the user-interface thread moves their knobs, switches them on and off,
// starts learns and polls meters, lamps, the curve and the band texts: every value that
// crosses between the threads is atomic (checked under ThreadSanitizer).

#include "components/dynamics/CompPedal.h"
#include "components/dynamics/CompPedalAU.h"
#include "components/dynamics/NoiseGate.h"
#include "components/dynamics/NoiseGateAU.h"
#include "components/eq/EQ_Graphic.h"
#include "components/eq/EQ_GraphicAU.h"
#include "support/DynamicsUnitFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace OVN::VLTR::COMP;
using vt_test::EffectUnit;
using vt_test::kEffectBlock;

namespace {

constexpr int kRounds = 400;

// Runs the unit on an audio thread until the user-interface work (on this thread) is done.
void runWhileEditing(EffectUnit& effect, const std::function<void(int)>& edit)
{
    std::vector<float> left(kEffectBlock), right(kEffectBlock), sideLeft(kEffectBlock), sideRight(kEffectBlock);
    SignalRecord main;
    main.buffers = {left.data(), right.data()};
    SignalRecord side;
    side.buffers = {sideLeft.data(), sideRight.data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({effect.unit.get()}, nullptr, main, &side);
    effect.unit->switchOn(false);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        uint32_t n = 0;
        while (!done.load(std::memory_order_acquire)) {
            for (int i = 0; i < kEffectBlock; ++i, ++n) {
                left[static_cast<size_t>(i)] = 0.3f * std::sin(0.01f * static_cast<float>(n % 100000));
                right[static_cast<size_t>(i)] = ((n / 5000) % 2 == 0) ? 0.2f : 0.0f;
                sideLeft[static_cast<size_t>(i)] = sideRight[static_cast<size_t>(i)] = right[static_cast<size_t>(i)];
            }
            list.runAudio(kEffectBlock);
            list.runControl();
        }
    });
    for (int round = 0; round < kRounds; ++round)
        edit(round);
    done.store(true, std::memory_order_release);
    audio.join();
    list.clearAudioStartedMarks();
    list.clear();
}

float knob(int round, int salt) { return static_cast<float>((round * 37 + salt * 11) % 101) / 100.0f; }

} // namespace

TEST(EffectUnitsTsan, CompressorTakesEditsWhileRunning)
{
    EffectUnit c(CompPedal::kTypeId);
    auto& dsp = static_cast<CompPedalAU*>(c.binding())->dsp();
    float meter = 0.0f;
    runWhileEditing(c, [&](int round) {
        for (const char* id : {"V", "S", "A", "R", "T"})
            c.set(id, knob(round, id[0]));
        c.set("C", static_cast<float>(round % 3 == 0));
        if (round % 50 == 10)
            c.unit->switchOff(true);
        if (round % 50 == 30)
            c.unit->switchOn(true);
        meter += dsp.getGainMeter();
    });
    EXPECT_TRUE(std::isfinite(meter));
}

TEST(EffectUnitsTsan, GateTakesEditsAndLearnsWhileRunning)
{
    EffectUnit g(NoiseGate::kTypeId);
    auto& dsp = static_cast<NoiseGateAU*>(g.binding())->dsp();
    float lamp = 0.0f;
    runWhileEditing(g, [&](int round) {
        for (const char* id : {"H", "A", "R"})
            g.set(id, knob(round, id[0]));
        if (round % 40 == 0)
            g.set("T", knob(round, 3));
        if (round % 40 == 20)
            g.set("L", 1.0f);
        if (round % 40 == 21)
            g.set("L", 0.0f);
        g.parameter("T")->syncFromEffect();
        g.parameter("L")->syncFromEffect();
        if (round % 100 == 50)
            g.unit->switchOff(true);
        if (round % 100 == 75)
            g.unit->switchOn(true);
        lamp += dsp.displayGateLamp();
    });
    EXPECT_TRUE(std::isfinite(lamp));
}

TEST(EffectUnitsTsan, EqualiserTakesEditsAndDrawsWhileRunning)
{
    EffectUnit eq(EQ_Graphic::kTypeId);
    auto& au = *static_cast<EQ_GraphicAU*>(eq.binding());
    std::vector<int> heights(200);
    std::string texts;
    runWhileEditing(eq, [&](int round) {
        for (const char* id : {"V", "mi", "ma", "r", "b1", "b4", "b8"})
            eq.set(id, knob(round, id[1]));
        if (au.curveChanged())
            au.computeResponseCurve(heights.data(), static_cast<int>(heights.size()), 116);
        if (au.frequenciesChanged())
            texts = au.bandFrequencyText(round % 8);
        if (round % 60 == 20)
            eq.unit->switchOff(true);
        if (round % 60 == 40)
            eq.unit->switchOn(true);
    });
    EXPECT_FALSE(texts.empty());
}
