// The noise gate unit: created by type id through the registry, its parameters (order,
// flags, defaults, value texts), the hold and release timing after the signal falls below
// the threshold and the linear attack when it comes back (against the hand-computed
// envelope), the threshold learned from the signal and read back through the parameter, a
// switch-off that waits for the gate to open, and an audio thread that allocates nothing.

#include "components/dynamics/NoiseGate.h"
#include "components/dynamics/NoiseGateAU.h"
#include "support/DynamicsUnitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using vt_test::EffectUnit;
using vt_test::kEffectBlock;
using vt_test::Stereo;

namespace {

constexpr float kRate = 88200.0f;

struct Gate : EffectUnit {
    Gate() : EffectUnit(NoiseGate::kTypeId, kRate) {}
    NoiseGateAudioData& dsp() const { return static_cast<NoiseGateAU*>(binding())->dsp(); }
    float thresholdParameter() const
    {
        ParameterBase* p = parameter("T");
        p->syncFromEffect();
        float x = -1.0f;
        p->getValue(x);
        return x;
    }
};

Stereo segments(const std::vector<std::pair<size_t, float>>& parts)
{
    Stereo s;
    for (auto [frames, level] : parts) {
        s.left.insert(s.left.end(), frames, level);
        s.right.insert(s.right.end(), frames, level);
    }
    return s;
}

} // namespace

TEST(NoiseGate, IsCreatedByTypeIdWithItsParameters)
{
    Gate g;
    ASSERT_NE(dynamic_cast<NoiseGate*>(g.unit.get()), nullptr);
    EXPECT_EQ(g.unit->typeId(), 19000);
    EXPECT_TRUE(g.unit->hasSmallUI());
    EXPECT_TRUE(g.unit->hasMidUI());
    EXPECT_FALSE(g.unit->hasBigUI());
    EXPECT_EQ(g.unit->createUI(), nullptr);

    struct Expected {
        const char* id;
        const char* name;
        uint32_t flags;
    };
    const Expected expected[] = {
        {"Pwr", "On/Off", 0u},     {"T", "Threshold", 0x2944u}, {"H", "Hold", 0x2944u}, {"A", "Attack", 0x2944u},
        {"R", "Release", 0x2944u}, {"L", "Learn", 0x2981u},     {"G", "Gate", 0x2901u},
    };
    const auto& parameters = g.binding()->parameters();
    ASSERT_EQ(parameters.size(), std::size(expected));
    for (size_t i = 0; i < parameters.size(); ++i) {
        EXPECT_EQ(parameters[i]->shortId(), expected[i].id);
        EXPECT_EQ(parameters[i]->name(), expected[i].name);
        EXPECT_EQ(parameters[i]->numericKey(), 0) << expected[i].id;
        if (i > 0) {
            EXPECT_EQ(parameters[i]->flags(), expected[i].flags) << expected[i].id;
        }
    }
    for (const char* id : {"T", "H", "A", "R"}) {
        float def = -1.0f;
        g.parameter(id)->getDefault(def);
        EXPECT_EQ(def, 0.5f) << id;
    }
}

TEST(NoiseGate, ShowsItsValueTexts)
{
    Gate g;
    struct Case {
        const char* id;
        float x;
        const char* text;
    };
    const Case cases[] = {
        {"T", 0.0f, "-63.0dB"}, {"T", 1.0f, " -3.0dB"},  {"T", 0.5f, "-33.0dB"}, {"H", 0.0f, "0.1 s"},
        {"H", 1.0f, "30 s"},    {"A", 0.0f, "  0.1ms"},  {"A", 1.0f, "1000.0ms"}, {"A", 0.5f, " 10.0ms"},
        {"R", 0.0f, "0.001 s"}, {"R", 1.0f, "10 s"},     {"L", 1.0f, "On"},       {"G", 0.0f, "Off"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g.text(k.id, k.x), k.text) << k.id << " " << k.x;
}

// The signal falls below the threshold: the gate holds for its hold time (whole blocks),
// then releases exponentially; when the signal returns, the gain rises linearly over the
// attack time from where it was.
TEST(NoiseGate, HoldsReleasesAndAttacksOnTime)
{
    Gate g;
    g.set("T", 0.5f); // energy 1e-3
    g.set("H", 0.2f);
    g.set("A", 0.5f); // 10 ms
    g.set("R", 0.25f);
    g.unit->switchOn(false);

    const int holdBlocks = static_cast<int>(std::pow(10.0, (49.542423 * 0.2 - 20.0) / 20.0) * kRate / kEffectBlock + 0.5);
    EXPECT_EQ(g.dsp().holdBlocks(), holdBlocks);
    const int attackSamples = static_cast<int>(0.01 * kRate + 0.5);
    EXPECT_EQ(g.dsp().attackSamples(), attackSamples);
    const double releaseFactor = 1.0 - std::pow(10.0, (60.0 - 80.0 * 0.25) / 20.0) / kRate;

    const float loud = 0.1f;   // energy 0.02
    const float quiet = 0.01f; // energy 2e-4, below the threshold but measurable
    const size_t fall = 172 * kEffectBlock;
    const size_t rise = fall + static_cast<size_t>(holdBlocks + 40) * kEffectBlock;
    const Stereo input = segments({{fall, loud}, {rise - fall, quiet}, {4000, loud}});
    long allocations = -1;
    const Stereo out = vt_test::renderInRack(g, input, allocations);
    EXPECT_EQ(allocations, 0);

    // The block in which the signal fell counts as the hold's first control call; the
    // release starts after the control call that finds the hold run out.
    const size_t releaseStart = fall + static_cast<size_t>(holdBlocks + 1) * kEffectBlock;
    for (size_t n = 0; n < releaseStart; ++n)
        ASSERT_EQ(out.left[n], input.left[n]) << n;
    for (size_t n = releaseStart; n < rise; ++n) {
        const double expected = quiet * std::pow(releaseFactor, static_cast<double>(n - releaseStart + 1));
        ASSERT_NEAR(out.left[n], expected, 1e-3 * expected + 1e-9) << n - releaseStart;
    }
    const double before = out.left[rise - 1] / quiet;
    EXPECT_LT(before, 0.01);
    const double step = (1.0 - before) / attackSamples;
    for (int j = 0; j < attackSamples; ++j)
        ASSERT_NEAR(out.left[rise + static_cast<size_t>(j)], loud * (before + (j + 1) * step), 1e-4) << j;
    for (size_t n = rise + static_cast<size_t>(attackSamples); n < out.left.size(); ++n)
        ASSERT_EQ(out.left[n], loud) << n;
    EXPECT_EQ(out.left, out.right);
}

// A learn raises the threshold to twice the highest energy that still crossed it during
// half a second; the threshold parameter reads the learned value back once.
TEST(NoiseGate, LearnsTheThresholdFromTheSignal)
{
    struct Case {
        float first, second;
        double learnedEnergy;
    };
    const Case cases[] = {
        {0.05f, 0.1f, 2.0 * 2.0 * 0.1 * 0.1},  // the louder burst crosses the doubled threshold again
        {0.1f, 0.05f, 2.0 * 2.0 * 0.1 * 0.1},  // the softer one stays below it
        {0.0f, 0.0f, 0.000001},                 // silence leaves the lowest threshold
    };
    for (const Case& k : cases) {
        Gate g;
        g.unit->switchOn(false);
        g.set("L", 1.0f);
        bool learning = false;
        g.parameter("L")->syncFromEffect();
        g.parameter("L")->getValue(learning);
        EXPECT_TRUE(learning);
        const Stereo input =
            segments({{1280, 0.0f}, {1280, k.first}, {1280, 0.0f}, {1280, k.second}, {60000, 0.0f}});
        long allocations = -1;
        bool stillLearningAt300 = false;
        vt_test::renderInRack(g, input, allocations, nullptr, [&](size_t frame) {
            if (frame == 300 * kEffectBlock)
                stillLearningAt300 = g.dsp().isLearning();
        });
        EXPECT_EQ(allocations, 0);
        EXPECT_TRUE(stillLearningAt300);
        EXPECT_FALSE(g.dsp().isLearning());
        EXPECT_NEAR(g.dsp().threshold(), k.learnedEnergy, 1e-6 * k.learnedEnergy);
        const double x = 1.0 + std::log10(k.learnedEnergy) / 6.0;
        EXPECT_NEAR(g.thresholdParameter(), x, 1e-5);
        EXPECT_FALSE(g.dsp().thresholdLearned());
        g.parameter("L")->syncFromEffect();
        g.parameter("L")->getValue(learning);
        EXPECT_FALSE(learning);
    }
}

TEST(NoiseGate, ThresholdChangeEndsALearn)
{
    Gate g;
    g.unit->switchOn(false);
    g.set("L", 1.0f);
    g.set("T", 0.25f);
    EXPECT_FALSE(g.dsp().isLearning());
    EXPECT_NEAR(g.dsp().threshold(), 3.1622777e-5f, 1e-9f); // -90 dB of energy
}

// Switching off lowers the threshold so that almost any signal opens the gate; the switch-off
// completes only once the gate is open, so silence keeps it waiting.
TEST(NoiseGate, SwitchOffWaitsForTheGateToOpen)
{
    Gate g;
    g.set("H", 0.0f);
    g.set("R", 0.0f);
    g.unit->switchOn(false);
    long allocations = -1;
    // Close the gate on silence.
    Stereo out = vt_test::renderInRack(g, vt_test::constant(200 * kEffectBlock, 0.0f, 0.0f), allocations);
    EXPECT_LT(g.dsp().gain(), 1e-6f);
    EXPECT_GT(g.dsp().gateLamp(), 0.99f);
    g.unit->switchOff(true);
    out = vt_test::renderInRack(g, vt_test::constant(400 * kEffectBlock, 0.0f, 0.0f), allocations);
    EXPECT_EQ(g.dsp().switchState(), OVN::DSP::EffectBase::kSwitchingOff);
    // A signal of energy just above 0.000001 opens the gate over 20 ms and ends the switch-off.
    const float level = 0.001f; // energy 2e-6
    size_t offAt = 0;
    out = vt_test::renderInRack(g, vt_test::constant(40 * kEffectBlock, level, level), allocations, nullptr,
                                [&](size_t frame) {
                                    if (offAt == 0 && g.dsp().switchState() == OVN::DSP::EffectBase::kOff)
                                        offAt = frame;
                                });
    EXPECT_EQ(allocations, 0);
    const size_t opening = static_cast<size_t>(0.02 * kRate + 0.5);
    EXPECT_EQ(offAt, (opening / kEffectBlock + 1) * kEffectBlock);
    EXPECT_EQ(out.left.back(), level);
    EXPECT_EQ(g.dsp().gateLamp(), 0.0f);
}
