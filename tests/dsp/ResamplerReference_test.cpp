// The converter and its kernels against references that numpy and scipy compute
// (tests/tools/resampler_reference.py): scipy's polyphase filter for the whole factors, the
// direct kernel sum for other ratios, and spectra of converted tones.

#include "dsp/resampler/KaiserSinc.h"
#include "dsp/resampler/Resampler.h"

#include "support/ResamplerRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using OVN::DSP::kaiserSinc;
using OVN::DSP::Resampler;
using vt_test::Signal;

namespace {

class ResamplerReference : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "resamplerXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string write(const std::string& name, const std::vector<float>& values)
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
        return path;
    }

    // Runs the reference script and returns its "name value" lines.
    std::map<std::string, double> reference(const std::string& arguments)
    {
        const std::string command = std::string(VT_PYTHON) + " " + VT_SOURCE_DIR
                                  + "/tests/tools/resampler_reference.py " + arguments;
        std::map<std::string, double> values;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return values;
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            std::istringstream fields(line);
            std::string name;
            double value = 0;
            if (fields >> name >> value)
                values[name] = value;
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
        return values;
    }

    std::filesystem::path m_dir;
};

TEST_F(ResamplerReference, KaiserSincMatchesTheFormula)
{
    std::vector<float> pairs;
    for (int i = -850; i <= 850; ++i) {
        const float x = static_cast<float>(i * 0.01 + 0.003);
        pairs.push_back(x);
        pairs.push_back(kaiserSinc(x, 16, 8.0f));
    }
    // The filter rows' own arguments p/F - 8 + tau.
    for (int factor : {2, 3, 4})
        for (int p = 1; p < factor; ++p)
            for (int tau = 0; tau < 16; ++tau) {
                const float x = static_cast<float>(static_cast<double>(p) / factor - 8 + tau);
                pairs.push_back(x);
                pairs.push_back(kaiserSinc(x, 16, 8.0f));
            }
    auto result = reference("kaiser " + write("kaiser.f32", pairs));
    ASSERT_EQ(result.count("as_error"), 1u);
    EXPECT_LT(result["as_error"], 2e-7);
    // The polynomial Bessel approximation stays within its published accuracy.
    EXPECT_LT(result["exact_error"], 1e-6);

    EXPECT_EQ(kaiserSinc(0.0f, 16, 8.0f), 1.0f);
    for (int n = 1; n <= 8; ++n)
        EXPECT_NEAR(kaiserSinc(static_cast<float>(n), 16, 8.0f), 0.0f, 1e-7f) << n;
    for (float x : {8.01f, -9.0f, 100.0f})
        EXPECT_EQ(kaiserSinc(x, 16, 8.0f), 0.0f) << x;
}

TEST_F(ResamplerReference, WholeFactorsMatchScipyPolyphaseFiltering)
{
    struct Case {
        int up;
        int down;
        float inRate;
    };
    const Case cases[] = {{2, 1, 44100}, {3, 1, 32000}, {4, 1, 44100}, {1, 2, 88200}, {1, 3, 96000}, {1, 4, 192000}};
    const Signal x = vt_test::noise(3000, 17, 0.9f);
    std::string arguments = "polyphase";
    std::vector<size_t> lengths;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const float outRate = c.inRate * c.up / c.down;
        const Signal y = vt_test::convertOnce(c.inRate, outRate, x, 2, {5, 128, 1, 64});
        lengths.push_back(y.size());
        arguments += " " + std::to_string(c.up) + " " + std::to_string(c.down) + " " + write("in.f32", x) + " "
                   + write("out" + std::to_string(i) + ".f32", y);
    }
    auto result = reference(arguments);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "up " << cases[i].up << " down " << cases[i].down);
        const std::string index = std::to_string(i);
        ASSERT_EQ(result.count("max_error_" + index), 1u);
        EXPECT_EQ(result["length_" + index], static_cast<double>(lengths[i]));
        EXPECT_LT(result["max_error_" + index], 2e-6);
    }
}

TEST_F(ResamplerReference, OtherRatiosMatchTheDirectKernelSum)
{
    struct Case {
        float inRate;
        float outRate;
        int quality;
    };
    const Case cases[] = {
        {44100, 48000, 0}, {44100, 48000, 1}, {44100, 48000, 2}, {48000, 44100, 2},
        {192000, 88200, 2}, {22050, 96000, 2}, {96000, 88200, 1}, {176400, 96000, 0},
    };
    const Signal x = vt_test::noise(2000, 23, 0.9f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << " quality " << c.quality);
        const Signal y = vt_test::convertOnce(c.inRate, c.outRate, x, c.quality, {3, 100, 1, 33});
        char arguments[64];
        std::snprintf(arguments, sizeof arguments, "arbitrary %.0f %.0f %d ", c.inRate, c.outRate, c.quality);
        auto result = reference(arguments + write("in.f32", x) + " " + write("out.f32", y));
        ASSERT_EQ(result.count("max_error"), 1u);
        EXPECT_LT(result["max_error"], 1e-5);
    }
}

TEST_F(ResamplerReference, TonesKeepLevelAndFrequencyWithImagesAndAliasesSuppressed)
{
    // Bounds from the Kaiser-sinc prototype (16 taps per phase, shape 8): flat to a third of
    // the lower rate, at least 80 dB down from two thirds of it on (the images of a tone at f
    // lie at the lower rate - f).
    struct Case {
        float inRate;
        float outRate;
        double frequency;
        double spurLimitDb;
    };
    const Case cases[] = {
        {44100, 88200, 1000, -100},   // image at 43.1 kHz
        {44100, 88200, 10000, -80},   // image at 34.1 kHz
        {44100, 176400, 1000, -90},   // images at 43.1, 45.1, 87.2 kHz ...
        {48000, 144000, 5000, -80},
        {88200, 44100, 1000, -100},
        {176400, 44100, 3000, -100},
        {176400, 88200, 61740, -78},  // 0.7 of the output rate: folds to 26.46 kHz
        {192000, 48000, 33600, -78},  // 0.7 of the output rate: folds to 14.4 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << " at " << c.frequency);
        const uint32_t frames = static_cast<uint32_t>(c.inRate / 2);
        const Signal x = vt_test::sineWave(c.frequency, c.inRate, frames);
        const Signal y = vt_test::convertOnce(c.inRate, c.outRate, x, 2, {512});
        char arguments[64];
        std::snprintf(arguments, sizeof arguments, "tone %.0f %.1f 400 ", c.outRate, c.frequency);
        auto result = reference(arguments + write("tone.f32", y));
        ASSERT_EQ(result.count("spur_db"), 1u);
        const bool aliased = c.frequency > c.outRate / 2;
        if (aliased) {
            // The whole tone lies in the stop band: what comes out is the fold-over.
            EXPECT_LT(result["level_db"], 20 * std::log10(0.5) + c.spurLimitDb);
        } else {
            EXPECT_NEAR(result["level_db"], 20 * std::log10(0.5), 0.01);
            EXPECT_NEAR(result["freq"], c.frequency, 0.5);
            EXPECT_LT(result["spur_db"], c.spurLimitDb);
        }
    }
}

TEST_F(ResamplerReference, OtherRatiosReproduceATone)
{
    // A 1 kHz tone against the ideal one, delayed by the converter's latency of R input
    // samples (R * ratio output samples): every kernel keeps the error far below the tone.
    struct Case {
        float inRate;
        float outRate;
        int quality;
        double snrDb;
    };
    const Case cases[] = {
        {44100, 48000, 2, 70}, {48000, 44100, 2, 70}, {96000, 88200, 2, 70}, {44100, 96000, 2, 70},
        {44100, 48000, 1, 110}, {44100, 48000, 0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << " quality " << c.quality);
        Resampler r;
        r.setup(c.inRate, c.outRate, 1, c.quality);
        const Signal x = vt_test::sineWave(1000, c.inRate, static_cast<uint32_t>(c.inRate / 4), 1.0);
        const Signal y = vt_test::convertInBlocks(r, {x}, {256})[0];
        const double points = c.quality == 2 ? 8 : c.quality == 1 ? 6 : 4;
        const double ratio = r.ratio();
        const double delay = (ratio > 1 ? points / 2 : points / (2 * ratio)) * ratio;
        char arguments[96];
        std::snprintf(arguments, sizeof arguments, "fit %.0f 1000 %.9f 200 ", c.outRate, delay);
        auto result = reference(arguments + write("fit.f32", y));
        ASSERT_EQ(result.count("snr_db"), 1u);
        EXPECT_GT(result["snr_db"], c.snrDb);
    }
}

} // namespace
