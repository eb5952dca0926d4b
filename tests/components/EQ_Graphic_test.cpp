// The graphic equaliser unit: created by type id through the registry, its parameters
// (order, flags, defaults, value texts), the band layout, its impulse response in a rack
// process list against the specified peaking sections run through scipy.signal.freqz, the
// drawn response curve against the analog sections' zeros and poles from scipy, the switch-off
// crossfade, and an audio thread that allocates nothing.

#include "components/eq/EQ_Graphic.h"
#include "components/eq/EQ_GraphicAU.h"
#include "support/DynamicsUnitFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace OVN::VLTR::COMP;
using vt_test::EffectUnit;
using vt_test::kEffectBlock;
using vt_test::Stereo;

namespace {

const char* const kBandIds[] = {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"};

struct Equaliser : EffectUnit {
    explicit Equaliser(float rate = 88200.0f) : EffectUnit(EQ_Graphic::kTypeId, rate) {}
    EQ_GraphicAU& au() const { return *static_cast<EQ_GraphicAU*>(binding()); }
    EQ_GraphicAudioData& dsp() const { return au().dsp(); }
};

struct Settings {
    float volume, minFrequency, maxFrequency, range;
    std::array<float, 8> bands;

    void apply(const Equaliser& eq) const
    {
        eq.set("V", volume);
        eq.set("mi", minFrequency);
        eq.set("ma", maxFrequency);
        eq.set("r", range);
        for (int i = 0; i < 8; ++i)
            eq.set(kBandIds[i], bands[static_cast<size_t>(i)]);
    }
    std::string arguments(bool withVolume) const
    {
        std::ostringstream out;
        out.precision(9);
        if (withVolume)
            out << volume << ' ';
        out << minFrequency << ' ' << maxFrequency << ' ' << range;
        for (float b : bands)
            out << ' ' << b;
        return out.str();
    }
};

std::string runPython(const std::string& arguments)
{
    const std::string command =
        std::string(VT_PYTHON) + " " + VT_SOURCE_DIR + "/tests/components/eq_graphic_reference.py " + arguments;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return output;
}

} // namespace

TEST(EQ_Graphic, IsCreatedByTypeIdWithItsParameters)
{
    Equaliser eq;
    ASSERT_NE(dynamic_cast<EQ_Graphic*>(eq.unit.get()), nullptr);
    EXPECT_EQ(eq.unit->typeId(), 32000);
    EXPECT_TRUE(eq.unit->hasSmallUI());
    EXPECT_TRUE(eq.unit->hasMidUI());
    EXPECT_FALSE(eq.unit->hasBigUI());
    EXPECT_EQ(eq.unit->createUI(), nullptr);

    const std::vector<std::string> ids = {"Pwr", "V", "mi", "ma", "r", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"};
    const std::vector<std::string> names = {"On/Off", "Output", "Min Freq", "Max Freq", "Gain Range", "Band 1", "Band 2",
                                            "Band 3", "Band 4", "Band 5", "Band 6", "Band 7", "Band 8"};
    const auto& parameters = eq.binding()->parameters();
    ASSERT_EQ(parameters.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(parameters[i]->shortId(), ids[i]);
        EXPECT_EQ(parameters[i]->name(), names[i]);
        EXPECT_EQ(parameters[i]->numericKey(), 0);
        if (i == 0)
            continue;
        EXPECT_EQ(parameters[i]->flags(), 0x2944u) << ids[i];
        float def = -1.0f;
        parameters[i]->getDefault(def);
        EXPECT_EQ(def, 0.5f) << ids[i];
    }
}

TEST(EQ_Graphic, ShowsItsValueTexts)
{
    Equaliser eq;
    struct Case {
        const char* id;
        float x;
        const char* text;
    };
    const Case cases[] = {
        {"V", 0.0f, "-20.0dB"}, {"V", 1.0f, "+20.0dB"}, {"mi", 0.0f, "  26"},   {"mi", 1.0f, " 622"},
        {"ma", 0.0f, " 1.1k"},  {"ma", 1.0f, "14.9k"},  {"r", 0.0f, "  1.0dB"}, {"r", 1.0f, " 30.0dB"},
        {"b1", 0.0f, "-1.00"},  {"b8", 1.0f, "+1.00"},  {"b4", 0.5f, "+0.00"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(eq.text(k.id, k.x), k.text) << k.id << " " << k.x;
}

TEST(EQ_Graphic, SpreadsTheBandsEvenlyInPitch)
{
    struct Case {
        float minFrequency, maxFrequency;
        double low, high, spacing;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 25.957, 14917.2, 110.0 / 7.0},
        {1.0f, 0.0f, 622.25, 1108.73, 10.0 / 7.0},
        {0.5f, 0.5f, 127.09, 4066.84, (107.5 - 47.5) / 7.0},
    };
    for (const Case& k : cases) {
        Equaliser eq;
        eq.set("mi", k.minFrequency);
        eq.set("ma", k.maxFrequency);
        EXPECT_NEAR(eq.dsp().bandFrequency(0), k.low, 1e-3 * k.low);
        EXPECT_NEAR(eq.dsp().bandFrequency(7), k.high, 1e-3 * k.high);
        for (int i = 1; i < 8; ++i)
            EXPECT_NEAR(12.0 * std::log2(eq.dsp().bandFrequency(i) / eq.dsp().bandFrequency(i - 1)), k.spacing, 1e-3);
        // The table interpolates 2^x linearly between points 1/60 octave apart.
        EXPECT_NEAR(eq.dsp().halfSpacingRatio(), std::pow(2.0, k.spacing / 24.0), 3e-5);
        EXPECT_TRUE(eq.dsp().frequenciesChanged());
    }
    Equaliser eq;
    eq.set("mi", 0.0f);
    eq.set("ma", 1.0f);
    EXPECT_EQ(eq.au().bandFrequencyText(0), "  26");
    EXPECT_EQ(eq.au().bandFrequencyText(7), "14.9k");
    EXPECT_EQ(eq.au().bandFrequencyText(8), "");
}

// All knobs in the middle: the response is flat and the output is the input times the
// volume, one sample late.
TEST(EQ_Graphic, FlatSettingsDelayByOneSample)
{
    Equaliser eq;
    eq.set("V", 0.75f); // +10 dB
    eq.unit->switchOn(false);
    Stereo input{std::vector<float>(64 * kEffectBlock), std::vector<float>(64 * kEffectBlock)};
    for (size_t i = 0; i < input.left.size(); ++i) {
        input.left[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
        input.right[i] = 0.25f * std::sin(0.11f * static_cast<float>(i) + 1.0f);
    }
    long allocations = -1;
    const Stereo out = vt_test::renderInRack(eq, input, allocations);
    EXPECT_EQ(allocations, 0);
    const double volume = std::pow(10.0, 0.5);
    EXPECT_EQ(out.left[0], 0.0f);
    for (size_t n = 1; n < out.left.size(); ++n) {
        ASSERT_NEAR(out.left[n], volume * input.left[n - 1], 5e-5) << n;
        ASSERT_NEAR(out.right[n], volume * input.right[n - 1], 5e-5) << n;
    }
}

// The impulse response of the unit in a process list matches the eight specified peaking
// sections (bilinear transform without pre-warp) times the volume and one sample of delay.
TEST(EQ_Graphic, ImpulseResponseMatchesTheSpecifiedSections)
{
    struct Case {
        float rate;
        Settings settings;
    };
    const Case cases[] = {
        {88200.0f, {0.5f, 0.5f, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}}},
        {88200.0f, {0.6f, 0.2f, 0.8f, 1.0f, {1.0f, 0.0f, 0.5f, 0.75f, 0.25f, 1.0f, 0.5f, 0.3f}}},
        {88200.0f, {0.4f, 1.0f, 0.0f, 0.5f, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}}},
        {176400.0f, {0.5f, 0.0f, 1.0f, 0.3f, {0.9f, 0.2f, 0.6f, 0.4f, 0.8f, 0.1f, 0.7f, 0.35f}}},
    };
    int index = 0;
    for (const Case& k : cases) {
        Equaliser eq(k.rate);
        k.settings.apply(eq);
        eq.unit->switchOn(false);
        const size_t frames = 512 * kEffectBlock;
        Stereo input = vt_test::constant(frames, 0.0f, 0.0f);
        input.left[0] = 1.0f;
        input.right[0] = 1.0f;
        long allocations = -1;
        const Stereo out = vt_test::renderInRack(eq, input, allocations);
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(out.left, out.right);
        const std::string file = testing::TempDir() + "eq_graphic_ir_" + std::to_string(index++) + ".f32";
        {
            std::ofstream stream(file, std::ios::binary);
            stream.write(reinterpret_cast<const char*>(out.left.data()),
                         static_cast<std::streamsize>(out.left.size() * sizeof(float)));
        }
        std::istringstream result(runPython("ir " + std::to_string(k.rate) + " " + file + " " + k.settings.arguments(true)));
        double decibelExcess = 1e9, complexExcess = 1e9;
        result >> decibelExcess >> complexExcess;
        EXPECT_LE(decibelExcess, 0.0) << k.settings.arguments(true);
        EXPECT_LE(complexExcess, 0.0) << k.settings.arguments(true);
        std::remove(file.c_str());
    }
}

// The drawn curve follows the analog sections; a boost of the full range reaches the top
// row, the middle line is half the height, and a request without columns only clears the
// flag.
TEST(EQ_Graphic, DrawsTheResponseCurve)
{
    constexpr int kWidth = 800;
    constexpr int kHeight = 116;
    const Settings cases[] = {
        {0.5f, 0.5f, 0.5f, 0.5f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {0.5f, 0.3f, 0.7f, 1.0f, {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}},
        {0.5f, 1.0f, 0.0f, 0.4f, {0.0f, 1.0f, 0.2f, 0.9f, 0.5f, 0.6f, 0.1f, 0.8f}},
    };
    for (const Settings& s : cases) {
        Equaliser eq;
        s.apply(eq);
        EXPECT_TRUE(eq.au().curveChanged());
        eq.au().computeResponseCurve(nullptr, 0, kHeight);
        EXPECT_FALSE(eq.au().curveChanged());
        eq.set("b1", 0.123f);
        EXPECT_TRUE(eq.au().curveChanged());
        eq.set("b1", s.bands[0]);
        std::vector<int> heights(kWidth, -7);
        eq.au().computeResponseCurve(heights.data(), kWidth, kHeight);
        EXPECT_FALSE(eq.au().curveChanged());
        std::istringstream reference(
            runPython("curve " + std::to_string(kWidth) + " " + std::to_string(kHeight) + " " + s.arguments(false)));
        int mismatches = 0;
        for (int j = 0; j < kWidth; ++j) {
            int expected = -100;
            reference >> expected;
            // Truncation may fall either side of a pixel boundary.
            EXPECT_LE(std::abs(heights[static_cast<size_t>(j)] - expected), 1) << j;
            mismatches += heights[static_cast<size_t>(j)] != expected;
        }
        EXPECT_LT(mismatches, kWidth / 20);
    }
    Equaliser eq;
    cases[1].apply(eq);
    std::vector<int> heights(kWidth);
    eq.au().computeResponseCurve(heights.data(), kWidth, kHeight);
    EXPECT_EQ(*std::max_element(heights.begin(), heights.end()), kHeight - 1);
    Equaliser flat;
    flat.au().computeResponseCurve(heights.data(), kWidth, kHeight);
    for (int h : heights)
        ASSERT_EQ(h, kHeight / 2);
}

// Switching off with fade crossfades over one ramp from the processed signal to the input,
// then the unit is off and leaves the signal untouched.
TEST(EQ_Graphic, FadesOutToTheInput)
{
    Equaliser eq;
    Settings{0.7f, 0.2f, 0.8f, 0.8f, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f}}.apply(eq);
    eq.unit->switchOn(false);
    Stereo input{std::vector<float>(64 * kEffectBlock), std::vector<float>(64 * kEffectBlock)};
    for (size_t i = 0; i < input.left.size(); ++i)
        input.left[i] = input.right[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    long allocations = -1;
    vt_test::renderInRack(eq, input, allocations);
    eq.unit->switchOff(true);
    size_t offAt = 0;
    const Stereo out = vt_test::renderInRack(eq, input, allocations, nullptr, [&](size_t frame) {
        if (offAt == 0 && eq.dsp().switchState() == OVN::DSP::EffectBase::kOff)
            offAt = frame;
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(offAt, static_cast<size_t>(eq.dsp().ramp().length + 1) * kEffectBlock);
    for (size_t n = offAt; n < out.left.size(); ++n)
        ASSERT_EQ(out.left[n], input.left[n]) << n;
    // Half-way through the fade the output lies between the input and the processed signal.
    EXPECT_GT(std::fabs(out.left[offAt / 2] - input.left[offAt / 2]), 1e-4f);
}
