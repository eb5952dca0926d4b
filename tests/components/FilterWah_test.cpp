// The fully adjustable wah: the unit created by type id, its parameters (order, flags,
// defaults, texts), the channel's initial voicing and coefficient rules, the pedal sweep's
// centre frequencies checked with scipy against the minimum/middle/maximum curves, the mode
// crossfade, a sample-rate change, and a rack render (mono and stereo) without heap calls.

#include "components/filters/Wah.h"
#include "components/filters/WahAU.h"
#include "components/filters/dsp/WahWah.h"
#include "engine/comp/ComponentDescriptor.h"
#include "support/EffectUnitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace effect_test;
using OVN::VLTR::COMP::ParameterBase;
using Dsp = OVN::DSP::WahWah;

namespace {

double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct Channel {
    explicit Channel(float rate = kRate)
    {
        dsp->initialize();
        dsp->prepare(rate, kBlock, 1);
    }
    void run(std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t pos = 0; pos + kBlock <= left.size(); pos += kBlock) {
            float* pair[2] = {left.data() + pos, right.data() + pos};
            dsp->process(pair, pair, kBlock);
            dsp->updateSmoothing();
        }
    }
    std::unique_ptr<Dsp> dsp = std::make_unique<Dsp>();
};

std::vector<float> noise(size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> out(frames);
    for (float& x : out)
        x = value(random);
    return out;
}

} // namespace

TEST(FilterWah, CreatedByTypeIdFromTheComponentsDatabase)
{
    Registry registry;
    const OVN::VLTR::COMP::ComponentDescriptor* descriptor = registry.db.findDescriptor(21000);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->typeName(), "Wahwah");
    EXPECT_EQ(descriptor->category(), "Filters");
    std::unique_ptr<OVN::VLTR::COMP::Component> unit(registry.db.createComponent(21000));
    ASSERT_NE(dynamic_cast<OVN::VLTR::COMP::Wah*>(unit.get()), nullptr);
    EXPECT_TRUE(unit->hasSmallUI());
    EXPECT_TRUE(unit->hasMidUI());
    EXPECT_TRUE(unit->hasBigUI());
    EXPECT_EQ(unit->ui(), nullptr);
    unit->createAudioObject();
    ASSERT_NE(dynamic_cast<OVN::VLTR::COMP::WahAU*>(unit->audio()), nullptr);
    EXPECT_TRUE(unit->isStereoSwitchable());
}

TEST(FilterWah, ParametersInOrderWithFlagsDefaultsAndTexts)
{
    EffectUnit effect(21000);
    struct Row {
        const char* id;
        const char* name;
        float at;
        const char* text;
    };
    const Row rows[] = {
        {"Pd", "Wah", 0.37f, "37.0 %"},
        {"LBP", "Mode", 0.0f, "100% LPF /   0% BPF"},
        {"D", "Dry", 0.0f, "-Inf dB"},
        {"PMin", "Freq Min", 0.0f, "147 Hz"},
        {"PMid", "Freq Mid", 1.0f, "100.0 %"},
        {"PMax", "Freq Max", 1.0f, "8372 Hz"},
        {"RMin", "Res Min", 0.0f, "0.60"},
        {"RMid", "Res Mid", 0.5f, "50.0 %"},
        {"RMax", "Res Max", 1.0f, "0.95"},
        {"LMin", "Level Min", 0.0f, "0.00 dB"},
        {"LMid", "Level Mid", 0.25f, "25.0 %"},
        {"LMax", "Level Max", 1.0f, "10.00 dB"},
    };
    const auto& parameters = effect.binding()->parameters();
    ASSERT_EQ(parameters.size(), std::size(rows) + 2);
    EXPECT_EQ(parameters[0]->shortId(), "Pwr");
    EXPECT_EQ(parameters[1]->shortId(), "CASSt");
    EXPECT_EQ(parameters[1]->flags(), 0x2805u);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        ParameterBase& p = *parameters[i + 2];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(p.shortId(), row.id);
        EXPECT_EQ(p.name(), row.name);
        EXPECT_EQ(p.flags(), 0x2944u);
        EXPECT_EQ(p.numericKey(), 0);
        float value = 0.0f;
        p.getDefault(value);
        EXPECT_EQ(value, 0.5f);
        EXPECT_EQ(effect.text(row.id, row.at), row.text);
    }
    // The other texts of the mode and the dry level.
    EXPECT_EQ(effect.text("LBP", 0.75f), " 50% BPF /  50% HPF");
    EXPECT_EQ(effect.text("LBP", 1.0f), "  0% BPF / 100% HPF");
    EXPECT_EQ(effect.text("D", 1.0f), " +0.0dB");
    EXPECT_EQ(effect.text("D", 0.5f), "-30.3dB");
    EXPECT_EQ(effect.text("PMin", 1.0f), "2637 Hz");
}

TEST(FilterWah, InitialVoicingAndDryAndWetLanes)
{
    Channel channel;
    Dsp& dsp = *channel.dsp;
    const auto& ramp = dsp.ramp();
    EXPECT_NEAR(ramp.current(Dsp::kDampingLane), 0.3585681f, 1e-6f);
    EXPECT_NEAR(dsp.limit(), 1.2469716f, 1e-6f);
    EXPECT_NEAR(dsp.levelGain(), std::pow(10.0, 7.102 / 20.0), 1e-4);
    EXPECT_EQ(ramp.current(Dsp::kHighPassLane), 0.0f);
    EXPECT_NEAR(ramp.current(Dsp::kBandLane), dsp.levelGain() * 0.86f, 1e-5f);
    // Pedal 0.65 on notes 76 .. 97.5 bent by -0.04: note 89.1924.
    const double w = static_cast<double>(6.283f / kRate);
    EXPECT_NEAR(ramp.current(Dsp::kFrequencyLane), w * noteHz(76.0 + (0.65 - 0.04 * 0.91) * 21.5), 1e-5);
    // Off: the input passes (dry 1, wet 0).
    EXPECT_EQ(ramp.current(Dsp::kDryLane), 1.0f);
    EXPECT_EQ(ramp.current(Dsp::kWetLane), 0.0f);
    std::vector<float> left = noise(2 * kBlock, 1), right = noise(2 * kBlock, 2), mean(left.size());
    for (size_t i = 0; i < mean.size(); ++i)
        mean[i] = 0.5f * (left[i] + right[i]);
    channel.run(left, right);
    EXPECT_EQ(left, mean);
    EXPECT_EQ(right, mean);

    // The dry value is kept while off and applied by the switch-on: 2.0 at 1, (about) 0 at 0.
    dsp.setParamDry(1.0f);
    EXPECT_EQ(ramp.current(Dsp::kDryLane), 1.0f);
    dsp.switchOnNow(false);
    EXPECT_FLOAT_EQ(ramp.current(Dsp::kDryLane), 2.0f);
    EXPECT_EQ(ramp.current(Dsp::kWetLane), 2.0f);
    dsp.updateSmoothing();
    dsp.setParamDry(0.0f);
    EXPECT_EQ(ramp.target(Dsp::kDryLane), 2.0f * Dsp::dryLevel(0.0f));
    EXPECT_LT(std::fabs(ramp.target(Dsp::kDryLane)), 1e-7f);

    // A fade-out is a 20 ms crossfade back to the plain input, then the channel is off.
    dsp.updateSmoothing();
    dsp.switchOff(true);
    for (int block = 0; block < 9 && dsp.switchState() != Dsp::kOff; ++block)
        dsp.updateSmoothing();
    EXPECT_EQ(dsp.switchState(), Dsp::kOff);
    EXPECT_EQ(ramp.current(Dsp::kDryLane), 1.0f);
    EXPECT_EQ(ramp.current(Dsp::kWetLane), 0.0f);
}

// Band-pass impulse responses at pedal positions and curve settings: scipy finds the peak of
// each and compares it with the peak the curves give through the two-integrator filter.
TEST(FilterWah, SweepCentreFrequenciesFollowTheMinMidMaxCurves)
{
    struct Case {
        float pedal, pmin, pmid, pmax, rmin, rmid, rmax;
    };
    const Case cases[] = {
        {0.0f, 0.3f, 0.9f, 0.6f, 0.5f, 0.5f, 0.5f},  // heel: the minimum, whatever the middle
        {1.0f, 0.3f, 0.1f, 0.6f, 0.5f, 0.5f, 0.5f},  // toe: the maximum
        {0.5f, 0.3f, 0.5f, 0.6f, 0.5f, 0.5f, 0.5f},  // middle, straight curve
        {0.5f, 0.3f, 1.0f, 0.6f, 0.5f, 0.5f, 0.5f},  // middle raised by half the span
        {0.25f, 0.3f, 0.2f, 0.6f, 0.5f, 0.5f, 0.5f}, // lowered middle
        {0.7f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f},  // resonance following the pedal too
        {1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f},  // 8.4 kHz held at the frequency limit
    };
    std::string arguments = "wah 48000";
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        Channel channel;
        Dsp& dsp = *channel.dsp;
        dsp.setParamLpBpHp(0.5f); // band-pass
        dsp.setParamLvlMin(0.0f); // 0 dB: the band output alone
        dsp.setParamLvlMax(0.0f);
        dsp.setParamDry(0.0f);
        dsp.setParamPitchMin(c.pmin);
        dsp.setParamPitchMid(c.pmid);
        dsp.setParamPitchMax(c.pmax);
        dsp.setParamResMin(c.rmin);
        dsp.setParamResMid(c.rmid);
        dsp.setParamResMax(c.rmax);
        dsp.setParamPedal(c.pedal);
        dsp.switchOnNow(false);
        dsp.updateSmoothing();
        dsp.reset();
        std::vector<float> left(64 * kBlock, 0.0f);
        left[0] = 1.0f;
        std::vector<float> right = left;
        channel.run(left, right);
        arguments += " " + writeRaw("wah_impulse" + std::to_string(n) + ".bin", left);
        for (float v : {c.pedal, c.pmin, c.pmid, c.pmax, c.rmin, c.rmid, c.rmax})
            arguments += " " + std::to_string(v);
    }
    const std::vector<double> peaks = reference(arguments);
    ASSERT_EQ(peaks.size(), 3 * std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n) {
        const double measured = peaks[3 * n], expected = peaks[3 * n + 1], curve = peaks[3 * n + 2];
        std::printf("pedal %.2f: measured %.2f Hz, curves %.2f Hz (note frequency %.2f Hz)\n", cases[n].pedal,
                    measured, expected, curve);
        EXPECT_NEAR(measured, expected, 2e-3 * expected) << "case " << n;
    }
}

TEST(FilterWah, ResonanceLowersTheFrequencyUntilTheNextPedalUpdate)
{
    Channel channel;
    Dsp& dsp = *channel.dsp;
    dsp.setParamPitchMax(1.0f); // 8372 Hz at the toe: above every limit at 48 kHz
    dsp.setParamResMax(1.0f);   // r = 0.95: limit 1.3636
    dsp.setParamPedal(1.0f);
    const double g = static_cast<double>(6.283f / kRate) * noteHz(120.0);
    EXPECT_NEAR(dsp.ramp().target(Dsp::kFrequencyLane), g, 1e-4);
    dsp.setParamResMax(0.0f);   // r = 0.6: limit 1.0705
    EXPECT_NEAR(dsp.ramp().target(Dsp::kFrequencyLane), 1.0705, 1e-4);
    dsp.setParamResMax(1.0f);   // a higher limit does not raise it again ...
    EXPECT_NEAR(dsp.ramp().target(Dsp::kFrequencyLane), 1.0705, 1e-4);
    dsp.setParamPedal(1.0f);    // ... the next pedal update does
    EXPECT_NEAR(dsp.ramp().target(Dsp::kFrequencyLane), g, 1e-4);
    for (float pedal : {0.0f, 0.3f, 1.0f}) {
        dsp.setParamPedal(pedal);
        EXPECT_GE(dsp.ramp().target(Dsp::kFrequencyLane), 0.0f);
        EXPECT_LE(dsp.ramp().target(Dsp::kFrequencyLane), dsp.limit());
    }
}

// In low-pass mode only the low integrator reaches the output, so the level curve (which
// scales the crossfade weights) changes nothing; in band-pass mode it does.
TEST(FilterWah, LevelScalesTheCrossfadeNotTheLowPass)
{
    auto render = [](float mode, float level) {
        Channel channel;
        channel.dsp->setParamLpBpHp(mode);
        channel.dsp->setParamLvlMin(level);
        channel.dsp->setParamLvlMax(level);
        channel.dsp->switchOnNow(false);
        std::vector<float> left = noise(8 * kBlock, 3), right = noise(8 * kBlock, 4);
        channel.run(left, right);
        return left;
    };
    EXPECT_EQ(render(0.0f, 0.0f), render(0.0f, 1.0f));
    EXPECT_NE(render(0.5f, 0.0f), render(0.5f, 1.0f));
}

TEST(FilterWah, SampleRateChangeRecomputesAndClears)
{
    Channel channel;
    Dsp& dsp = *channel.dsp;
    dsp.switchOnNow(false);
    std::vector<float> left = noise(4 * kBlock, 5), right = left;
    channel.run(left, right);
    const float g48 = dsp.ramp().target(Dsp::kFrequencyLane);
    dsp.prepare(96000.0f, kBlock, 1);
    EXPECT_EQ(dsp.ramp().length(), 15); // (int)(0.02 * 96000 / 128 + 0.5)
    EXPECT_NEAR(dsp.ramp().target(Dsp::kFrequencyLane), g48 / 2.0f, 1e-6f);
    // Cleared state: silence in, silence out (but for the denormal guard).
    std::vector<float> zeros(kBlock, 0.0f), zeros2 = zeros;
    float* pair[2] = {zeros.data(), zeros2.data()};
    dsp.process(pair, pair, kBlock);
    for (float y : zeros)
        ASSERT_LT(std::fabs(y), 1e-9f);
    // A block of zero frames changes nothing.
    float a = 0.25f, b = 0.75f;
    float* one[2] = {&a, &b};
    dsp.process(one, one, 0);
    EXPECT_EQ(a, 0.25f);
}

// The unit in a rack process list, the pedal moved by automation on the audio thread every
// block: mono feeds the mean to both sides, stereo keeps a silent side silent; no heap calls.
TEST(FilterWah, RendersInARackMonoAndStereoWithoutHeapCalls)
{
    const size_t frames = 200 * kBlock;
    const std::vector<float> left = noise(frames, 6), right = noise(frames, 7), silent(frames, 0.0f);
    auto sweep = [](EffectUnit& effect) {
        return [&effect](size_t block) {
            effect.parameter("Pd")->setValue(static_cast<float>(block % 50) / 49.0f);
            if (block == 120)
                effect.parameter("LBP")->setValue(0.9f);
        };
    };
    {
        EffectUnit effect(21000);
        const Render mono = renderInRack(effect, left, right, sweep(effect));
        EXPECT_EQ(mono.allocations, 0);
        EXPECT_EQ(mono.left, mono.right);
        float peak = 0.0f;
        for (float y : mono.left) {
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 20.0f);
    }
    {
        EffectUnit effect(21000);
        effect.parameter("CASSt")->setValue(true);
        const Render stereo = renderInRack(effect, left, silent, sweep(effect));
        EXPECT_EQ(stereo.allocations, 0);
        for (float y : stereo.right)
            ASSERT_LT(std::fabs(y), 1e-9f);
        float peak = 0.0f;
        for (float y : stereo.left)
            peak = std::max(peak, std::fabs(y));
        EXPECT_GT(peak, 0.05f);
    }
}
