// The four-channel high-gain amp core: its parameter laws and texts, the chain in each voicing
// against a numpy reference of its formulas, the de-clicked channel switch, the rest state, and
// no allocation while processing.

#include "tests/support/AllocationCounter.h"

#include "cores/amps/VodivEver100Core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using ovn::sonbrix::dsp::ToneStackCircuit;
using ovn::sonbrix::dsp::VodivEver100Core;

namespace {

using P = VodivEver100Core::Parameter;

// Initialised, parameters reset (jump mode), prepared and reset, as the adapter leaves it.
struct Amp {
    explicit Amp(float rate = 88200.0f, int32_t block = 128) : block(block)
    {
        core->init();
        core->resetParameters();
        core->setSampleRate(rate, block);
        core->reset();
        in.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
        out.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
    }
    void run(const float* x, int32_t frames)
    {
        std::copy(x, x + frames, in[0].begin());
        std::copy(x, x + frames, in[1].begin());
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        core->process(inputs, outputs, frames);
        core->updateParameters();
    }
    std::vector<float> render(const std::vector<float>& x)
    {
        std::vector<float> y;
        for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
            const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at));
            run(x.data() + at, n);
            y.insert(y.end(), out[0].begin(), out[0].begin() + n);
        }
        return y;
    }
    std::unique_ptr<VodivEver100Core> core = std::make_unique<VodivEver100Core>();
    int32_t block;
    std::vector<std::vector<float>> in, out;
};

std::vector<float> sine(double hz, double rate, size_t n, double amplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return x;
}

TEST(VodivEver100Core, InitialStateAndParameterLaws)
{
    Amp amp;
    const VodivEver100Core& c = *amp.core;
    EXPECT_TRUE(c.overdriveSelected());
    EXPECT_TRUE(c.crunchSelected());
    EXPECT_EQ(c.fadeGain(), 1.0f);
    EXPECT_NEAR(c.toneStack().pot(0), 0.09566238816937772, 1e-12);
    EXPECT_NEAR(c.toneStack().pot(1), 0.49117922946393355, 1e-12);
    EXPECT_NEAR(c.outputLevel(), 3.2331763f, 1e-5f);
    EXPECT_FLOAT_EQ(c.overdriveGain(), std::tanh(12.5f));
    EXPECT_EQ(c.normalPreampGain(), 1.0f);
    EXPECT_EQ(c.normalChannelGain(), 1.0f) << "bright off: K = 1";
    EXPECT_EQ(c.smoothingTimeMs(), 75);
    EXPECT_EQ(c.toneSmoother().length(), static_cast<int32_t>(0.02f * 88200.0f / 128.0f + 0.5f));

    EXPECT_NEAR(VodivEver100Core::brightShelfGainFor(1.0f), 0.531398f, 2e-5f);
    EXPECT_NEAR(1.0f / VodivEver100Core::brightShelfGainFor(1.0f), 1.8818f, 1e-3f);
    // A quadratic between powers of two: within 0.3 % of 2^(-0.9135302 v).
    EXPECT_NEAR(VodivEver100Core::brightShelfGainFor(0.5f), std::exp2(-0.9135302 * 0.5), 2.5e-3);
    EXPECT_EQ(VodivEver100Core::brightShelfGainFor(0.0f), 1.0f);
    EXPECT_EQ(VodivEver100Core::outputLevelFor(ToneStackCircuit::masterTaper(0.0)), 40.0f);
    EXPECT_EQ(VodivEver100Core::outputLevelFor(ToneStackCircuit::masterTaper(0.75)), 1.5f);

    amp.core->setParameter(P::kBright, 1.0f);
    amp.core->setParameter(P::kNormalPreamp, 0.1f);
    amp.core->setParameter(P::kOverdrivePreamp, 0.0f);
    EXPECT_NEAR(amp.core->normalChannelGain(), 1.8818f, 1e-3f);
    EXPECT_FLOAT_EQ(amp.core->normalPreampGain(), 0.5f);
    EXPECT_EQ(amp.core->overdriveGain(), 0.0f);
    EXPECT_EQ(amp.core->cleanNetwork().conditioning(), 0.1f);
    EXPECT_EQ(amp.core->overdriveNetwork().conditioning(0), 0.0f);
}

TEST(VodivEver100Core, DisplayTexts)
{
    VodivEver100Core core;
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {{P::kChannel, 1.0f, "Overdrive"}, {P::kChannel, 0.2f, "Normal"}, {P::kNormalMode, 0.5f, "Crunch"},
                 {P::kNormalMode, 0.0f, "Clean"},   {P::kBright, 1.0f, "On"},       {P::kBright, 0.0f, "Off"},
                 {P::kMaster, 0.5f, "5.00"},        {P::kDepth, 1.0f, "10.00"},     {P::kBass, 0.123f, "1.23"}};
    for (const auto& c : cases)
        EXPECT_EQ(core.formatValue(c.index, c.value), c.text) << c.index << " " << c.value;
}

void writeFloats(const std::filesystem::path& file, const float* data, size_t count)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count * sizeof(float)));
}

std::vector<double> readDoubles(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<double> values(static_cast<size_t>(in.tellg()) / sizeof(double));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
    return values;
}

TEST(VodivEver100Core, VoicingsMatchTheNumpyReference)
{
    struct Case {
        const char* name;
        float values[11];
        double hz, amplitude;
    };
    const Case cases[] = {
        {"overdrive", {1.0f, 1.0f, 0.0f, 0.5f, 0.6f, 0.3f, 0.7f, 0.6f, 0.4f, 0.7f, 0.3f}, 110.0, 0.5},
        {"crunch, bright", {0.0f, 1.0f, 1.0f, 0.7f, 0.5f, 0.5f, 0.5f, 0.5f, 0.6f, 0.5f, 0.5f}, 220.0, 0.4},
        {"clean", {0.0f, 0.0f, 0.0f, 0.15f, 0.5f, 0.8f, 0.2f, 0.9f, 0.5f, 0.2f, 0.8f}, 330.0, 0.6},
    };
    constexpr size_t kFrames = 3000;
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / ("vodivever100_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::vector<float>> outputs;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        Amp amp;
        for (int32_t i = 0; i < 11; ++i)
            amp.core->setParameter(i, c.values[i]);
        amp.core->reset();
        const std::vector<float> x = sine(c.hz, 88200.0, kFrames, c.amplitude);
        outputs.push_back(amp.render(x));
        writeFloats(dir / ("case_" + std::to_string(n) + "_in.bin"), x.data(), x.size());
        std::ofstream text(dir / ("case_" + std::to_string(n) + ".txt"));
        text.precision(9);
        text << "rate 88200\n";
        for (int32_t i = 0; i < 11; ++i)
            text << i << " " << c.values[i] << "\n";
    }
    VodivEver100Core core;
    std::vector<float> weights;
    auto append = [&weights](const float* w, int count) { weights.insert(weights.end(), w, w + count); };
    for (const auto* net : {&core.cleanNetwork(), &core.crunchNetwork()}) {
        append(net->head().weights(), ovn::sonbrix::dsp::GatedHead14x8::kWeightCount);
        append(net->cell().weights(), ovn::sonbrix::dsp::GatedRecurrentCell2x12::kWeightCount);
    }
    append(core.overdriveNetwork().headWeights(), ovn::sonbrix::dsp::RecurrentModel2x8::kHeadWeightCount);
    append(core.overdriveNetwork().cell().weights(), ovn::sonbrix::dsp::RecurrentModel2x8::kCellWeightCount);
    append(core.powerNetwork().headWeights(), ovn::sonbrix::dsp::RecurrentModel3x8::kHeadWeightCount);
    append(core.powerNetwork().cell().weights(), ovn::sonbrix::dsp::RecurrentModel3x8::kCellWeightCount);
    writeFloats(dir / "weights.bin", weights.data(), weights.size());

    const std::string command = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + VT_SOURCE_DIR +
                                "/tests/cores/tools/vodivever100_reference.py " + dir.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::vector<double> ref = readDoubles(dir / ("case_" + std::to_string(n) + "_out.bin"));
        ASSERT_EQ(ref.size(), kFrames) << cases[n].name;
        double peak = 0.0, error = 0.0;
        for (size_t i = 0; i < kFrames; ++i) {
            peak = std::max(peak, std::fabs(ref[i]));
            error = std::max(error, std::fabs(ref[i] - outputs[n][i]));
        }
        EXPECT_GT(peak, 0.05) << cases[n].name;
        EXPECT_LT(error, 2e-4 * peak) << cases[n].name << " peak " << peak;
    }
    std::filesystem::remove_all(dir);
}

TEST(VodivEver100Core, NormalKnobIsInaudibleOnTheOverdriveChannel)
{
    Amp a;
    Amp b;
    a.core->resumeSmoothing();
    b.core->resumeSmoothing();
    b.core->setParameter(P::kNormalPreamp, 0.9f);
    const std::vector<float> x = sine(196.0, 88200.0, 20000, 0.4);
    const std::vector<float> ya = a.render(x);
    const std::vector<float> yb = b.render(x);
    EXPECT_EQ(ya, yb);
    EXPECT_FLOAT_EQ(b.core->crunchNetwork().conditioning(), 0.9f) << "the conditioning moved";
}

TEST(VodivEver100Core, ChannelSwitchFadesWhileRunningAndIsImmediateInJumpMode)
{
    Amp amp(88200.0f, 64);
    VodivEver100Core& core = *amp.core;
    core.setParameter(P::kChannel, 0.0f);
    EXPECT_FALSE(core.overdriveSelected()) << "jump mode: at once";
    core.setParameter(P::kChannel, 1.0f);
    core.resumeSmoothing();
    core.setParameter(P::kNormalMode, 0.0f);
    const std::vector<float> x = sine(196.0, 88200.0, 64, 0.4);
    float lowest = 1.0f;
    int switchedAt = -1;
    int blocks = 0;
    for (; blocks < 400; ++blocks) {
        amp.run(x.data(), 64);
        lowest = std::min(lowest, core.fadeGain());
        if (switchedAt < 0 && !core.crunchSelected())
            switchedAt = blocks;
        if (switchedAt >= 0 && core.fadeGain() == 1.0f && !core.isFading())
            break;
    }
    ASSERT_GE(switchedAt, 0);
    EXPECT_EQ(lowest, 0.0f) << "switched at silence";
    const double blockMs = 64.0 / 88.2;
    EXPECT_NEAR(switchedAt * blockMs, 23.0, 3.0 * blockMs);
    EXPECT_LT(blocks, 120);
}

TEST(VodivEver100Core, SilenceAfterResetAndLongRunsStayClean)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        Amp amp(rate, 256);
        const std::vector<float> silence(256, 0.0f);
        amp.run(silence.data(), 256);
        // Networks and filters have settled: silence in, (all but) silence out.
        for (float y : amp.out[0])
            ASSERT_LT(std::fabs(y), 1e-4f) << rate;
        amp.core->resumeSmoothing();
        const std::vector<float> loud = sine(82.0, rate, 256, 1.0);
        const int blocks = static_cast<int>(8.0f * rate / 256.0f);
        long allocations = -1;
        {
            vt_test::AllocationScope scope;
            for (int b = 0; b < blocks; ++b) {
                if (b % 101 == 0)
                    for (int32_t i = 0; i < 11; ++i)
                        amp.core->setParameter(i, static_cast<float>((b / 101 + i) % 5) / 4.0f);
                amp.run(b > blocks / 2 ? silence.data() : loud.data(), 256);
                for (float y : amp.out[0]) {
                    ASSERT_TRUE(std::isfinite(y)) << rate << " " << b;
                    ASSERT_FALSE(y != 0.0f && std::fpclassify(y) == FP_SUBNORMAL) << rate << " " << b;
                }
            }
            allocations = scope.allocations();
        }
        EXPECT_EQ(allocations, 0) << rate;
    }
}

} // namespace
