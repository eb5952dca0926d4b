// The mid-boost overdrive pedal and its oversampled clipping stage: the unit created by type
// id, its parameters (order, flags, defaults, texts), the DSP's coefficient mappings, glides
// and switch behaviour, the clipping stage's transfer curve, delay, linear response and
// aliasing checked with numpy, and a rack render (mono and stereo) without heap calls.

#include "components/drives/Zuduzara.h"
#include "components/drives/ZuduzaraAU.h"
#include "components/drives/dsp/OversampledWaveShaper.h"
#include "components/drives/dsp/Zuduzara.h"
#include "dsp/amps/tables/TableBase.h"
#include "dsp/amps/tables/ZuduzaraClipper.h"
#include "engine/comp/ComponentDescriptor.h"
#include "support/EffectUnitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace effect_test;
using OVN::DSP::OversampledWaveShaper;
using OVN::VLTR::COMP::ParameterBase;
using Dsp = OVN::DSP::Zuduzara;

namespace {

// 440 * 2^((n - 69) / 12), in double precision.
double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// One channel as the wrapper drives it: initialised and prepared at 48 kHz, blocks of 128.
struct Channel {
    Channel()
    {
        dsp->initialize();
        dsp->prepare(kRate, kBlock, 1);
    }
    // Processes whole blocks of the pair in place, with a control step after each block.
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

std::vector<float> sine(size_t frames, double hz, double amplitude)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
    return out;
}

} // namespace

TEST(DriveZuduzara, CreatedByTypeIdFromTheComponentsDatabase)
{
    Registry registry;
    const OVN::VLTR::COMP::ComponentDescriptor* descriptor = registry.db.findDescriptor(15000);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->typeName(), "Zuduzara");
    EXPECT_EQ(descriptor->category(), "Distortion");
    std::unique_ptr<OVN::VLTR::COMP::Component> unit(registry.db.createComponent(15000));
    ASSERT_NE(dynamic_cast<OVN::VLTR::COMP::Zuduzara*>(unit.get()), nullptr);
    EXPECT_EQ(unit->typeId(), 15000);
    EXPECT_TRUE(unit->hasSmallUI());
    EXPECT_TRUE(unit->hasMidUI());
    EXPECT_TRUE(unit->hasBigUI());
    EXPECT_EQ(unit->ui(), nullptr);
    unit->createAudioObject();
    ASSERT_NE(dynamic_cast<OVN::VLTR::COMP::ZuduzaraAU*>(unit->audio()), nullptr);
    EXPECT_TRUE(unit->isStereoSwitchable());
    EXPECT_EQ(unit->stereoParameterId(), "CASSt");
}

TEST(DriveZuduzara, ParametersInOrderWithFlagsDefaultsAndTexts)
{
    EffectUnit effect(15000);
    struct Row {
        const char* id;
        const char* name;
        uint32_t flags;
        const char* textAt037;
    };
    const Row rows[] = {
        {"CASSt", "Stereo", 0x2805, "Off"}, {"Vol", "Volume", 0x2944, "3.70"}, {"Tn", "Tone", 0x2944, "3.70"},
        {"Dr", "Drive", 0x2944, "3.70"},    {"Lmp", "Lamp", 0x2901, "Off"},    {"Bs", "Bass", 0x2944, "3.70"},
        {"Cl", "Clean", 0x2944, "3.70"},    {"Br", "Bright", 0x2944, "3.70"},
    };
    const auto& parameters = effect.binding()->parameters();
    ASSERT_EQ(parameters.size(), std::size(rows) + 1);
    EXPECT_EQ(parameters[0]->shortId(), "Pwr");
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        ParameterBase& p = *parameters[i + 1];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(p.shortId(), row.id);
        EXPECT_EQ(p.name(), row.name);
        EXPECT_EQ(p.flags(), row.flags);
        EXPECT_EQ(effect.text(row.id, 0.37f), row.textAt037);
        EXPECT_EQ(p.numericKey(), 0);
        if (i == 0) {
            bool value = true;
            p.getDefault(value);
            EXPECT_FALSE(value);
        } else if (row.flags != 0x2901) {
            float value = 0.0f;
            p.getDefault(value);
            EXPECT_EQ(value, 0.5f);
        }
    }
    EXPECT_EQ(effect.text("Vol", 1.0f), "10.00");
    EXPECT_EQ(effect.text("Lmp", 0.5f), "On");
}

// The setters' mappings: one-pole coefficients 6.283 / rate * f(note), limited to 1, and the
// ramped gains, read from the shared exponential table.
TEST(DriveZuduzara, CoefficientsFollowTheirPitchAndLevelMappings)
{
    Channel channel;
    Dsp& dsp = *channel.dsp;
    const double w = static_cast<double>(6.283f / kRate);
    auto k = [&](double note) { return std::min(1.0, w * noteHz(note)); };
    struct Case {
        void (Dsp::*setter)(float);
        float value;
        float (Dsp::*coefficient)() const;
        double expected;
    };
    const Case cases[] = {
        {&Dsp::setParamTone, 0.0f, &Dsp::toneCoefficient, k(67.0)},
        {&Dsp::setParamTone, 0.5f, &Dsp::toneCoefficient, k(78.25)},
        {&Dsp::setParamTone, 1.0f, &Dsp::toneCoefficient, k(112.0)},
        {&Dsp::setParamBass, 0.0f, &Dsp::bassCoefficient, w * 5919.91},  // about 5.92 kHz
        {&Dsp::setParamBass, 1.0f, &Dsp::bassCoefficient, w * 58.2705},  // about 58.3 Hz
        {&Dsp::setParamDrive, 0.5f, &Dsp::postCoefficient, k(130.0)},    // bright 0.5, drive 0.5
        {&Dsp::setParamBright, 0.0f, &Dsp::postCoefficient, k(110.0)},   // bright 0, drive 0.5
        {&Dsp::setParamDrive, 0.0f, &Dsp::postCoefficient, k(130.0)},    // bright 0, drive 0
        {&Dsp::setParamBright, 1.0f, &Dsp::postCoefficient, 1.0},        // 150 kHz: limited to 1
    };
    for (const Case& c : cases) {
        (dsp.*c.setter)(c.value);
        EXPECT_NEAR((dsp.*c.coefficient)(), c.expected, 1e-4 * c.expected) << c.value;
    }
    // Ramped gains, taken at once while the channel is off.
    dsp.setParamDrive(0.0f);
    EXPECT_NEAR(dsp.ramp().current(Dsp::kDriveLane), 460.35, 0.05);
    dsp.setParamDrive(1.0f);
    EXPECT_NEAR(dsp.ramp().current(Dsp::kDriveLane), 4603.5, 0.5);
    dsp.setParamClean(1.0f);
    EXPECT_NEAR(dsp.ramp().current(Dsp::kCleanLane), 0.5 * std::pow(10.0, 27.0 / 20.0), 1e-3);
    // At low rates every coefficient stays limited to 1.
    dsp.prepare(8000.0f, kBlock, 1);
    dsp.setParamBass(0.0f);
    EXPECT_EQ(dsp.bassCoefficient(), 1.0f);
}

TEST(DriveZuduzara, PassesTheDryMeanUntilSwitchedOnAndSilenceStaysSilent)
{
    Channel channel;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> left(4 * kBlock), right(4 * kBlock), mean(4 * kBlock);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = noise(random);
        right[i] = noise(random);
        mean[i] = (left[i] + right[i]) * 0.5f;
    }
    channel.run(left, right);
    EXPECT_EQ(left, mean);
    EXPECT_EQ(right, mean);

    // On, at rest: the clipper sits on its operating point and the output is exactly 0.
    channel.dsp->reset();
    channel.dsp->switchOnNow(false);
    std::vector<float> zeros(8 * kBlock, 0.0f), zeros2 = zeros;
    channel.run(zeros, zeros2);
    for (float y : zeros)
        ASSERT_EQ(y, 0.0f);

    // A block of zero frames touches nothing.
    float a = 0.25f, b = 0.5f;
    float* pair[2] = {&a, &b};
    channel.dsp->process(pair, pair, 0);
    channel.dsp->process(pair, pair, -3);
    EXPECT_EQ(a, 0.25f);
    EXPECT_EQ(b, 0.5f);
}

TEST(DriveZuduzara, GainsGlideOverTwentyMillisecondsWhileOnAndJumpWhileOff)
{
    Channel channel;
    Dsp& dsp = *channel.dsp;
    ASSERT_EQ(dsp.ramp().length(), 8); // (int)(0.02 * 48000 / 128 + 0.5)

    // Off: the volume is only stored; the switch-on takes it.
    dsp.setParamVolume(1.0f);
    EXPECT_EQ(dsp.ramp().target(Dsp::kVolumeLane), 0.0f);
    dsp.switchOnNow(false);
    EXPECT_FLOAT_EQ(dsp.ramp().current(Dsp::kVolumeLane), 0.447f);
    EXPECT_EQ(dsp.ramp().current(Dsp::kDryLane), 0.0f);
    dsp.updateSmoothing();

    // On: a drive change glides linearly over eight blocks, then rests on the target.
    const float from = dsp.ramp().current(Dsp::kDriveLane);
    dsp.setParamDrive(1.0f);
    const float to = dsp.ramp().target(Dsp::kDriveLane);
    EXPECT_EQ(dsp.ramp().current(Dsp::kDriveLane), from);
    dsp.updateSmoothing();
    std::vector<float> left(kBlock, 0.0f), right(kBlock, 0.0f);
    for (int block = 1; block <= 8; ++block) {
        float* pair[2] = {left.data(), right.data()};
        dsp.process(pair, pair, kBlock);
        EXPECT_NEAR(dsp.ramp().current(Dsp::kDriveLane), from + (to - from) * block / 8.0f, 1e-3f * to) << block;
        dsp.updateSmoothing();
    }
    EXPECT_EQ(dsp.ramp().current(Dsp::kDriveLane), to);
    EXPECT_FALSE(dsp.ramp().isActive());

    // A fade-out ends the channel's fade (fading out -> off) after the glide.
    dsp.switchOff(true);
    EXPECT_EQ(dsp.switchState(), Dsp::kSwitchingOff);
    for (int block = 0; block < 9 && dsp.switchState() != Dsp::kOff; ++block)
        dsp.updateSmoothing();
    EXPECT_EQ(dsp.switchState(), Dsp::kOff);
    EXPECT_EQ(dsp.ramp().current(Dsp::kDryLane), 1.0f);

    // A block so large that the glide rounds below two blocks: one block.
    dsp.prepare(kRate, 1024, 1);
    EXPECT_EQ(dsp.ramp().length(), 1);
}

TEST(DriveZuduzara, LampLightsWithDriveAndReadsZeroWhileOff)
{
    Channel channel;
    channel.dsp->switchOnNow(false);
    std::vector<float> left = sine(48 * kBlock, 220.0, 0.5), right = left;
    channel.run(left, right);
    EXPECT_GT(channel.dsp->displayDriveLamp(), 0.5f);
    EXPECT_LE(channel.dsp->displayDriveLamp(), 1.0f);
    channel.dsp->switchOff(false);
    EXPECT_EQ(channel.dsp->displayDriveLamp(), 0.0f);
}

// Settled output for constant inputs across the table and beyond both ends, against numpy's
// interpolation of the curve relative to its value at the operating point.
TEST(DriveWaveShaper, SettledTransferIsTheCurveExtendedAtBothEnds)
{
    OVN::DSP::WaveShapingTables::ZuduzaraClipper table;
    table.findOperatingPoint(true, 0.5f, 1.0f, 0.0f, true);
    ASSERT_EQ(table.centreIndex(), 128);
    EXPECT_EQ(table.fractionalOffset(), 0.0f);
    OversampledWaveShaper shaper;
    shaper.setTable(table);
    EXPECT_EQ(shaper.lowLimit(), -128.0f);
    EXPECT_EQ(shaper.highLimit(), 127.0f);

    std::vector<float> positions, outputs;
    for (float z = -170.0f; z <= 170.0f; z += 0.37f) {
        shaper.reset();
        float y = 0.0f;
        for (int i = 0; i < 8; ++i)
            y = shaper.process(z);
        positions.push_back(z);
        outputs.push_back(y);
    }
    const std::vector<double> curve(table.curve(), table.curve() + table.entryCount());
    const double span = *std::max_element(curve.begin(), curve.end()) - *std::min_element(curve.begin(), curve.end());
    ASSERT_GT(span, 0.0);
    const std::vector<double> error =
        reference("transfer " + writeRaw("shaper_curve.bin", curve) + " " + writeRaw("shaper_z.bin", positions) + " "
                  + writeRaw("shaper_out.bin", outputs) + " 128");
    ASSERT_EQ(error.size(), 1u);
    EXPECT_LT(error[0], 1e-5 * span);
}

namespace {

// A straight-line curve: the shaper is then a linear filter with gain 1/128 per position.
class LinearTable : public OVN::DSP::WaveShapingTables::TableBase {
public:
    LinearTable() : TableBase(256)
    {
        for (int i = 0; i < 256; ++i)
            m_curve[i] = (i - 128) / 128.0;
    }
    const double* curve() const override { return m_curve; }

private:
    double m_curve[256];
};

} // namespace

TEST(DriveWaveShaper, LinearPathLagsByTwoAndThreeQuarterSamplesWithAGentleLowPass)
{
    LinearTable table;
    table.findOperatingPoint(true, 0.5f, 1.0f, 0.0f, true);
    OversampledWaveShaper shaper;
    shaper.setTable(table);

    // A ramp comes out as the same ramp 2.75 samples late: interpolation and decimation both
    // reproduce straight lines, and the decimation kernel is centred 2.75 samples back.
    for (int n = 0; n < 40; ++n) {
        const float y = shaper.process(0.5f * static_cast<float>(n));
        if (n >= 7) { // once the input and shaped histories hold only the ramp
            ASSERT_NEAR(y, 0.5 * (n - 2.75) / 128.0, 1e-6) << n;
        }
    }

    shaper.reset();
    std::vector<float> impulse(64, 0.0f);
    for (size_t i = 0; i < impulse.size(); ++i)
        impulse[i] = shaper.process(i == 0 ? 1.0f : 0.0f);
    double sum = 0.0;
    for (float v : impulse)
        sum += v;
    EXPECT_NEAR(sum, 1.0 / 128.0, 1e-9);
    const std::vector<double> db = reference("response 48000 " + writeRaw("shaper_impulse.bin", impulse));
    ASSERT_EQ(db.size(), 5u);
    EXPECT_GT(db[0], -0.1);  // 1 kHz
    EXPECT_LT(db[0], 0.05);
    for (size_t i = 1; i < db.size(); ++i)
        EXPECT_LT(db[i], db[i - 1]) << "falls towards Nyquist";
    EXPECT_LT(db[4], -3.0);  // 20 kHz
}

// A sine driven hard into the curve: evaluated at four times the rate, the clipper leaves
// clearly less energy off the harmonics of the input than the same curve read once per sample.
TEST(DriveWaveShaper, OversamplingLowersAliasing)
{
    OVN::DSP::WaveShapingTables::ZuduzaraClipper table;
    table.findOperatingPoint(true, 0.5f, 1.0f, 0.0f, true);
    OversampledWaveShaper shaper;
    shaper.setTable(table);
    constexpr double kFreq = 3001.0;
    const std::vector<float> input = sine(1 << 15, kFreq, 100.0);
    std::vector<float> oversampled, naive;
    for (size_t i = 0; i < input.size(); ++i) {
        const float y = shaper.process(input[i]);
        if (i >= 64) {
            oversampled.push_back(y);
            naive.push_back(shaper.lookup(input[i]));
        }
    }
    const std::vector<double> levels = reference("alias 48000 3001 " + writeRaw("alias_os.bin", oversampled) + " "
                                                 + writeRaw("alias_naive.bin", naive));
    ASSERT_EQ(levels.size(), 2u);
    std::printf("aliasing: oversampled %.2f dB, once per sample %.2f dB\n", levels[0], levels[1]);
    EXPECT_LT(levels[0], levels[1] - 10.0);
}

// The unit in a rack process list: mono feeds the mean to both sides, stereo keeps the sides
// apart and runs the left side exactly as a lone channel would; parameter writes on the audio
// thread make no heap call.
TEST(DriveZuduzara, RendersInARackMonoAndStereoWithoutHeapCalls)
{
    {
        // The counter is live in this program.
        vt_test::RealtimeScope scope;
        int* volatile p = new int(1);
        delete p;
        ASSERT_EQ(scope.allocations(), 1);
    }
    const size_t frames = 200 * kBlock;
    const std::vector<float> left = sine(frames, 220.0, 0.3), right = sine(frames, 330.0, 0.2);
    auto automation = [](EffectUnit& effect) {
        return [&effect](size_t block) {
            if (block == 100)
                effect.parameter("Dr")->setValue(0.9f);
            if (block == 150)
                effect.parameter("Tn")->setValue(0.2f);
        };
    };
    {
        EffectUnit effect(15000);
        const Render mono = renderInRack(effect, left, right, automation(effect));
        EXPECT_EQ(mono.allocations, 0);
        EXPECT_EQ(mono.left, mono.right);
        float peak = 0.0f;
        for (float y : mono.left) {
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
        EXPECT_GT(peak, 0.05f);
        // The lamp meter reads the processing channel in mono.
        auto& wrapper = static_cast<OVN::VLTR::COMP::ZuduzaraAU*>(effect.binding())->dsp();
        float lamp = -1.0f;
        effect.parameter("Lmp")->getValue(lamp);
        EXPECT_GT(lamp, 0.0f);
        EXPECT_EQ(lamp, wrapper.left().displayDriveLamp());
    }
    {
        EffectUnit effect(15000);
        effect.parameter("CASSt")->setValue(true);
        const std::vector<float> silent(frames, 0.0f);
        const Render stereo = renderInRack(effect, left, silent, automation(effect));
        EXPECT_EQ(stereo.allocations, 0);
        for (float y : stereo.right)
            ASSERT_EQ(y, 0.0f);

        Channel lone;
        lone.dsp->switchOnNow(false);
        std::vector<float> a = left, b = left;
        for (size_t block = 0; block < frames / kBlock; ++block) {
            if (block == 100)
                lone.dsp->setParamDrive(0.9f);
            if (block == 150)
                lone.dsp->setParamTone(0.2f);
            float* pair[2] = {a.data() + block * kBlock, b.data() + block * kBlock};
            lone.dsp->process(pair, pair, kBlock);
            lone.dsp->updateSmoothing();
        }
        EXPECT_EQ(stereo.left, a);
        // In stereo the lamp meter is the mean of both channels (the right one saw silence).
        auto& wrapper = static_cast<OVN::VLTR::COMP::ZuduzaraAU*>(effect.binding())->dsp();
        EXPECT_EQ(wrapper.right().displayDriveLamp(), 0.0f);
        float lamp = -1.0f;
        effect.parameter("Lmp")->getValue(lamp);
        EXPECT_GT(lamp, 0.0f);
        EXPECT_EQ(lamp, 0.5f * wrapper.left().displayDriveLamp());
    }
}
