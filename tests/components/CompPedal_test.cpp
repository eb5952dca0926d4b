// The stomp compressor unit: created by type id through the registry, its parameters (order,
// flags, keys, defaults, value texts), the steady gain reduction of its feedback detector
// against the closed-form fixed point, the side-chain detector, the switch fades with the
// attack hand-over, and an audio thread that allocates nothing.

#include "components/dynamics/CompPedal.h"
#include "components/dynamics/CompPedalAU.h"
#include "support/DynamicsUnitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using vt_test::EffectUnit;
using vt_test::Stereo;

namespace {

constexpr float kRate = 88200.0f;
constexpr double kKnee = 3.926;

struct Compressor : EffectUnit {
    Compressor() : EffectUnit(CompPedal::kTypeId, kRate) {}
    OVN::DSP::CompressorPedal& dsp() const { return static_cast<CompPedalAU*>(binding())->dsp(); }
};

// The level maps of the parameters, written from their definitions (not from the table).
double thresholdGain(double x) { return std::pow(10.0, (20.0 - 40.0 * x) / 20.0) * 17.18162; }
double sustainGain(double x) { return (7.8 * x * x + 0.44) * 10.2; }
double outputGain(double x) { return 0.813 * x; }

// Steady state of the feedback detector for a constant input u (detector gain times level):
// g = (u (1 - g) - knee)^2, i.e. with y = sqrt(g): u y^2 + y - (u - knee) = 0.
double steadyReduction(double u)
{
    if (u <= kKnee)
        return 0.0;
    const double y = (-1.0 + std::sqrt(1.0 + 4.0 * u * (u - kKnee))) / (2.0 * u);
    return std::min(1.0, y * y);
}

} // namespace

TEST(CompPedal, IsCreatedByTypeIdWithItsParameters)
{
    Compressor c;
    ASSERT_NE(dynamic_cast<CompPedal*>(c.unit.get()), nullptr);
    EXPECT_EQ(c.unit->typeId(), 48000);
    EXPECT_TRUE(c.unit->hasSmallUI());
    EXPECT_TRUE(c.unit->hasMidUI());
    EXPECT_TRUE(c.unit->hasBigUI());
    EXPECT_EQ(c.unit->createUI(), nullptr);

    const std::vector<std::string> ids = {"Pwr", "V", "S", "A", "R", "T", "C"};
    const std::vector<std::string> names = {"On/Off", "Output", "Sustain", "Attack", "Release", "Threshold", "Sidechain"};
    const auto& parameters = c.binding()->parameters();
    ASSERT_EQ(parameters.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(parameters[i]->shortId(), ids[i]);
        EXPECT_EQ(parameters[i]->name(), names[i]);
        // The second key call stamps every parameter, "Pwr" included.
        EXPECT_EQ(parameters[i]->numericKey(), 1102081608) << ids[i];
    }
    for (const char* id : {"V", "S", "A", "R", "T"}) {
        EXPECT_EQ(c.parameter(id)->flags(), 0x2944u) << id;
        float value = -1.0f, def = -1.0f;
        c.parameter(id)->getValue(value);
        c.parameter(id)->getDefault(def);
        EXPECT_EQ(value, 0.5f) << id;
        EXPECT_EQ(def, 0.5f) << id;
    }
    EXPECT_EQ(c.parameter("C")->flags(), 0x2945u);
    bool side = true;
    c.parameter("C")->getValue(side);
    EXPECT_FALSE(side);
}

TEST(CompPedal, ShowsItsValueTexts)
{
    Compressor c;
    struct Case {
        const char* id;
        float x;
        const char* text;
    };
    const Case cases[] = {
        {"V", 0.0f, "-Inf dB"},  {"V", 0.5f, " +0.0dB"},  {"V", 1.0f, " +6.0dB"},   {"S", 0.0f, "0.00"},
        {"S", 0.5f, "5.00"},     {"S", 1.0f, "10.00"},    {"A", 0.0f, "  1.5ms"},  {"A", 1.0f, "100.0ms"},
        {"R", 0.0f, " 0.10s"},   {"R", 1.0f, "20.00s"},   {"T", 0.0f, "-20.0dB"},  {"T", 0.5f, " +0.0dB"},
        {"T", 1.0f, "+20.0dB"},  {"C", 0.0f, "Off"},      {"C", 1.0f, "On"},       {"Pwr", 1.0f, "On"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.text(k.id, k.x), k.text) << k.id << " " << k.x;
}

TEST(CompPedal, MapsSustainAndOutput)
{
    Compressor c;
    c.set("S", 0.0f);
    EXPECT_NEAR(c.dsp().sustainGain(), 4.488f, 1e-4f);
    c.set("S", 1.0f);
    EXPECT_NEAR(c.dsp().sustainGain(), 84.048f, 1e-3f);
    c.set("V", 0.0f);
    EXPECT_EQ(c.dsp().outputGain(), 0.0f);
}

// A constant input settles where the reduction of the fed-back detector signal meets its
// own target; below the knee the gain stays at sustain times output.
TEST(CompPedal, SettlesAtTheFeedbackFixedPoint)
{
    struct Case {
        float threshold, sustain, output, level;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, 0.005f}, {0.5f, 0.5f, 0.5f, 0.1f}, {0.25f, 0.8f, 0.7f, 0.3f},
        {1.0f, 0.2f, 0.5f, 0.05f},  {0.0f, 1.0f, 0.3f, 0.9f},
    };
    for (const Case& k : cases) {
        Compressor c;
        c.set("T", k.threshold);
        c.set("S", k.sustain);
        c.set("V", k.output);
        c.set("A", 0.3f);
        c.unit->switchOn(false);
        long allocations = -1;
        const Stereo out = vt_test::renderInRack(c, vt_test::constant(88200, k.level, k.level), allocations);
        EXPECT_EQ(allocations, 0);
        const double u = k.level * thresholdGain(k.threshold) * sustainGain(k.sustain);
        const double g = steadyReduction(u);
        const double expected = k.level * sustainGain(k.sustain) * outputGain(k.output) * (1.0 - g);
        EXPECT_NEAR(out.left.back(), expected, 2e-3 * expected + 1e-6) << k.level << " u " << u;
        EXPECT_FLOAT_EQ(out.left.back(), out.right.back());
        EXPECT_NEAR(c.dsp().getGainMeter(), 1.0 - g, 2e-3);
    }
}

// With the side-chain on, the detector listens to the side-chain pair only, without the
// reduction factor: silence there leaves the main signal unreduced, a constant side-chain
// level sets the reduction directly.
TEST(CompPedal, SideChainDrivesTheDetector)
{
    const float level = 0.1f;
    for (float sideLevel : {0.0f, 0.0105f, 0.05f}) {
        Compressor c;
        c.set("C", 1.0f);
        c.set("A", 0.3f);
        c.set("R", 0.0f);
        c.unit->switchOn(false);
        const Stereo side = vt_test::constant(88200, sideLevel, -sideLevel);
        long allocations = -1;
        const Stereo out = vt_test::renderInRack(c, vt_test::constant(88200, level, level), allocations, &side);
        EXPECT_EQ(allocations, 0);
        const double u = sideLevel * thresholdGain(0.5) * sustainGain(0.5);
        const double t = std::clamp(u - kKnee, 0.0, 1.0);
        const double expected = level * sustainGain(0.5) * outputGain(0.5) * (1.0 - t * t);
        // Full muting is approached in single precision: g stalls a few ulps below 1.
        EXPECT_NEAR(out.left.back(), expected, 2e-3 * expected + 2e-5) << sideLevel;
    }
}

TEST(CompPedal, OffLeavesTheSignalUntouchedAndFadesOutInOneRamp)
{
    Compressor c;
    Stereo input{std::vector<float>(kRate / 4), std::vector<float>(kRate / 4)};
    for (size_t i = 0; i < input.left.size(); ++i) {
        input.left[i] = 0.3f * std::sin(0.01f * static_cast<float>(i));
        input.right[i] = 0.2f * std::cos(0.013f * static_cast<float>(i));
    }
    long allocations = -1;
    Stereo out = vt_test::renderInRack(c, input, allocations);
    EXPECT_EQ(out.left, std::vector<float>(input.left.begin(), input.left.begin() + out.left.size()));
    EXPECT_EQ(out.right, std::vector<float>(input.right.begin(), input.right.begin() + out.right.size()));

    c.unit->switchOn(false);
    const int rampBlocks = c.dsp().ramp().length;
    EXPECT_EQ(rampBlocks, 14); // 20 ms at 88.2 kHz in 128-frame blocks
    c.unit->switchOff(true);
    EXPECT_EQ(c.dsp().switchState(), OVN::DSP::EffectBase::kSwitchingOff);
    size_t endedAt = 0;
    out = vt_test::renderInRack(c, input, allocations, nullptr, [&](size_t frame) {
        if (endedAt == 0 && c.dsp().switchState() == OVN::DSP::EffectBase::kOff)
            endedAt = frame;
    });
    EXPECT_EQ(allocations, 0);
    // One block takes the fade over, the ramp runs its length, the last call ends it.
    EXPECT_EQ(endedAt, static_cast<size_t>(rampBlocks + 1) * vt_test::kEffectBlock);
    const size_t tail = out.left.size() - 1;
    EXPECT_EQ(out.left[tail], input.left[tail]);
}

// Switching on fades in with the fastest attack and then moves over to the user's attack;
// settings changed while the unit is off are in place at once.
TEST(CompPedal, SwitchOnStartsWithTheFastestAttack)
{
    Compressor c;
    c.set("A", 1.0f);
    c.set("T", 0.2f);
    const auto& lanes = c.dsp().ramp();
    c.unit->switchOn(true);
    EXPECT_FALSE(c.dsp().attackRestored());
    long allocations = -1;
    vt_test::renderInRack(c, vt_test::constant(vt_test::kEffectBlock, 0.01f, 0.01f), allocations);
    // The detector gain set while off is in place from the first block, without a ramp.
    EXPECT_FLOAT_EQ(lanes.current[OVN::DSP::CompressorPedal::kDetectorLeft],
                    c.dsp().thresholdGain() * c.dsp().sustainGain());
    const float fastest = std::min(1.0, 440.0 * std::pow(2.0, (44.3756 - 69.0) / 12.0) * 6.283 / kRate);
    EXPECT_NEAR(lanes.current[OVN::DSP::CompressorPedal::kAttack], fastest, 1e-3f * fastest);
    EXPECT_LT(lanes.current[OVN::DSP::CompressorPedal::kWet], 0.2f);
    vt_test::renderInRack(c, vt_test::constant(64 * vt_test::kEffectBlock, 0.01f, 0.01f), allocations);
    EXPECT_TRUE(c.dsp().attackRestored());
    EXPECT_FLOAT_EQ(lanes.current[OVN::DSP::CompressorPedal::kAttack], c.dsp().attackCoefficient());
    EXPECT_LT(c.dsp().attackCoefficient(), fastest / 50.0f);
    EXPECT_FLOAT_EQ(lanes.current[OVN::DSP::CompressorPedal::kWet], 1.0f);
}

// A one-block ramp (a large block at a low rate) still hands the attack back.
TEST(CompPedal, OneBlockRampHandsTheAttackBack)
{
    Compressor c;
    c.binding()->prepare(6000.0f, vt_test::kEffectBlock);
    c.binding()->applyModulation();
    EXPECT_EQ(c.dsp().ramp().length, 1);
    c.unit->switchOn(true);
    long allocations = -1;
    vt_test::renderInRack(c, vt_test::constant(4 * vt_test::kEffectBlock, 0.0f, 0.0f), allocations);
    EXPECT_TRUE(c.dsp().attackRestored());
    EXPECT_FLOAT_EQ(c.dsp().ramp().current[OVN::DSP::CompressorPedal::kAttack], c.dsp().attackCoefficient());
}
