// The combo-amp core: its parameters and display texts, the amplifier chain against a
// numpy/scipy reference of its formulas, the de-clicked switches, the rest state, long runs at
// the usual rates, and the core behind the effect adapter in a rack process list.

#include "tests/support/AllocationCounter.h"

#include "cores/amps/ComboAmpCore.h"
#include "engine/audio/ProcessList.h"
#include "engine/comp/Component.h"
#include "engine/comp/ComponentAudio.h"
#include "engine/comp/SignalRecord.h"
#include "engine/dsp/IDSPCoreToEffectBaseAdapter.h"
#include "engine/parameters/EffectValueChangeAdaptorIdx.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using ovn::sonbrix::dsp::ComboAmpCore;

namespace {

using P = ComboAmpCore::Parameter;

// A core as its adapter leaves it before processing: initialised, parameters reset (jump
// mode), prepared and reset. Heap-allocated: the core is large and 64-byte aligned.
struct Amp {
    explicit Amp(float rate = 88200.0f, int32_t block = 128) : block(block)
    {
        core->init();
        core->resetParameters();
        prepare(rate);
        in.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
        out.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
    }
    void prepare(float rate)
    {
        core->setSampleRate(rate, block);
        core->reset();
    }
    // One block of the given samples (both channels), then the block step.
    void run(const float* x, int32_t frames)
    {
        std::copy(x, x + frames, in[0].begin());
        std::copy(x, x + frames, in[1].begin());
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        core->process(inputs, outputs, frames);
        core->updateParameters();
    }
    // The whole signal in blocks; returns the left output.
    std::vector<float> render(const std::vector<float>& x)
    {
        std::vector<float> y;
        y.reserve(x.size());
        for (size_t at = 0; at < x.size(); at += static_cast<size_t>(block)) {
            const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), x.size() - at));
            run(x.data() + at, n);
            y.insert(y.end(), out[0].begin(), out[0].begin() + n);
            for (int32_t i = 0; i < n; ++i)
                EXPECT_EQ(out[1][static_cast<size_t>(i)], out[0][static_cast<size_t>(i)]);
        }
        return y;
    }
    std::unique_ptr<ComboAmpCore> core = std::make_unique<ComboAmpCore>();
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

bool isSubnormal(float x) { return x != 0.0f && std::fpclassify(x) == FP_SUBNORMAL; }

// ---- parameters and texts ----

TEST(ComboAmpCore, InitialValuesAndTheirEffects)
{
    Amp amp;
    const ComboAmpCore& c = *amp.core;
    const float expected[] = {0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(c.getParameter(i), expected[i]) << i;
        EXPECT_EQ(c.value(i), expected[i]) << i;
    }
    EXPECT_EQ(c.effectMode(), ComboAmpCore::kTremolo);
    EXPECT_FALSE(c.brillianceActive());
    EXPECT_NEAR(c.driveGain(), 0.10988f, 1e-5f);
    EXPECT_EQ(c.outputGain(), 1.0f);
    EXPECT_EQ(c.tremoloDryLevel(), 1.0f);
    EXPECT_FLOAT_EQ(c.vibrato().rate(), 7.0f);
    EXPECT_FLOAT_EQ(c.vibrato().phaseIncrement(), 7.0f / 88200.0f);
    EXPECT_DOUBLE_EQ(c.tremolo().rate(), 4.5) << "free: 2 + 5 x 0.5 Hz";
    EXPECT_DOUBLE_EQ(c.tremolo().phaseIncrement(), 9.0 / 88200.0) << "follows the internal rate";
    EXPECT_EQ(c.internalRate(), 88200.0f);
    EXPECT_EQ(c.smoothingTimeMs(), 75);
    EXPECT_EQ(c.smoother().length(), static_cast<int32_t>(0.075f * 88200.0f / 128.0f + 0.5f));
    EXPECT_TRUE(c.usesTempo());
    EXPECT_TRUE(c.usesSongPosition());
    EXPECT_EQ(c.latencySamples(), 0);
    EXPECT_EQ(c.reservedQuery(), 0);
}

TEST(ComboAmpCore, VibratoSpeedSetBeforeThePreparationIsTaken)
{
    // The adapter's order: init and the parameter values in jump mode, then the sample rate.
    ComboAmpCore core;
    core.init();
    core.resetParameters();
    core.setParameter(P::kVibratoSpeed, 0.25f);
    core.setSampleRate(44100.0f, 128);
    EXPECT_FLOAT_EQ(core.vibrato().rate(), 6.0f);
    EXPECT_FLOAT_EQ(core.vibrato().phaseIncrement(), 6.0f / 88200.0f);
}

TEST(ComboAmpCore, VolumeGivesDriveAndOutputGains)
{
    const struct {
        float volume, drive, output;
    } cases[] = {{0.0f, 0.0f, 0.0f}, {0.01f, 0.0f, 1.9996f}, {0.25f, 0.02467f, 1.75f},
                 {0.5f, 0.10988f, 1.0f}, {0.8f, 0.46349f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        // Reference: clamp(1.485 tanh(2.5v - 2.83) + 1.474, 0, 1) in double.
        const double d = std::clamp(1.485 * std::tanh(2.5 * c.volume - 2.83) + 1.474, 0.0, 1.0);
        EXPECT_NEAR(ComboAmpCore::driveGainFor(c.volume), d, 1e-6) << c.volume;
        EXPECT_NEAR(ComboAmpCore::driveGainFor(c.volume), c.drive, 1e-4) << c.volume;
        EXPECT_FLOAT_EQ(ComboAmpCore::outputGainFor(c.volume), c.output) << c.volume;
    }
    Amp amp;
    amp.core->setParameter(P::kVolume, 0.0f);
    std::vector<float> x = sine(440.0, 88200.0, 2048, 0.5);
    for (float y : amp.render(x))
        ASSERT_EQ(y, 0.0f) << "volume 0 is silent";
}

TEST(ComboAmpCore, SelectorValuesGiveModes)
{
    const struct {
        float value;
        int32_t mode;
        const char* text;
    } cases[] = {{0.0f, 0, "Tremolo"}, {0.3f, 0, "Tremolo"}, {0.34f, 1, "Off"}, {0.5f, 1, "Off"},
                 {0.67f, 2, "Vibrato"}, {1.0f, 2, "Vibrato"}, {-0.2f, 0, "Tremolo"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ComboAmpCore::modeFor(c.value), c.mode) << c.value;
        EXPECT_EQ(ComboAmpCore().formatValue(P::kEffectSelector, c.value), c.text) << c.value;
    }
}

TEST(ComboAmpCore, DisplayTexts)
{
    ComboAmpCore core;
    core.init();
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {
        {P::kVolume, 0.5f, "5.00"},          {P::kVolume, 1.0f, "10.00"},
        {P::kCut, 0.25f, "2.50"},            {P::kDepth, 0.0f, "0.00"},
        {P::kBrilliance, 0.0f, "Off"},       {P::kBrilliance, 1.0f, "On"},
        {P::kTempoSync, 0.5f, "On"},         {P::kBrillianceFrequency, 0.0f, "229 Hz"},
        {P::kBrillianceFrequency, 1.0f, "916 Hz"}, {P::kVibratoSpeed, 0.5f, "7.00 Hz"},
        {P::kVibratoSpeed, 1.0f, "9.00 Hz"}, {P::kTremoloSpeed, 0.0f, "2.00 Hz"},
        {P::kTremoloSpeed, 1.0f, "7.00 Hz"}, {9, 0.25f, "0.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core.formatValue(c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST(ComboAmpCore, TempoSyncTurnsTheTremoloKnobIntoNoteValues)
{
    Amp amp;
    ComboAmpCore& core = *amp.core;
    core.setTempo(120.0);
    core.setParameter(P::kTempoSync, 1.0f);
    EXPECT_TRUE(core.tremolo().isSyncEnabled());
    // Reversed knob over indexes 13 ("1/32") to 31 ("2/1").
    EXPECT_EQ(core.formatValue(P::kTremoloSpeed, 1.0f), "1/32");
    EXPECT_EQ(core.formatValue(P::kTremoloSpeed, 0.0f), "2/1");
    // The binding re-reads the knob: the 4.5 Hz free rate lies within the synced range, so
    // the knob moves to the note value nearest it; sending it back keeps a note value.
    const double knob = core.getTremoloSpeedNormalized();
    EXPECT_GE(knob, 0.0);
    EXPECT_LE(knob, 1.0);
    core.setParameter(P::kTremoloSpeed, static_cast<float>(knob));
    const double rate = core.tremolo().rate();
    EXPECT_NEAR(rate, 4.0, 1e-9) << "a sixteenth note at 120 bpm, nearest 4.5 Hz";
    EXPECT_DOUBLE_EQ(core.tremolo().phaseIncrement(), 2.0 * rate / 88200.0);
    // A new tempo moves the synced rate.
    core.setTempo(60.0);
    EXPECT_NEAR(core.tremolo().rate(), 2.0, 1e-9);
    // Song position: glides to the phase the position implies (sync on, playing).
    core.setSongPosition(0.3, true);
    EXPECT_TRUE(core.tremolo().isGliding());
    core.setParameter(P::kTempoSync, 0.0f);
    EXPECT_FALSE(core.tremolo().isGliding()) << "leaving sync ends the glide";
    EXPECT_EQ(core.formatValue(P::kTremoloSpeed, 0.5f), "4.50 Hz");
}

// ---- the chain against the reference ----

class TempDirectory {
public:
    TempDirectory()
    {
        path = std::filesystem::path(testing::TempDir()) / ("combo_amp_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempDirectory() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void writeFloats(const std::filesystem::path& file, const float* data, size_t count)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count * sizeof(float)));
}

std::vector<double> readDoubles(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const auto bytes = static_cast<size_t>(in.tellg());
    std::vector<double> values(bytes / sizeof(double));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
    return values;
}

struct ChainCase {
    const char* name;
    float volume, cut, brilliance, brillianceFrequency, depth, vibratoSpeed, tremoloSpeed, selector;
    double hz, amplitude;
};

TEST(ComboAmpCore, ChainMatchesTheNumpyReference)
{
    const ChainCase cases[] = {
        {"tremolo, bright", 0.7f, 0.3f, 1.0f, 0.3f, 0.6f, 0.5f, 1.0f, 0.0f, 330.0, 0.4},
        {"vibrato", 0.4f, 0.8f, 0.0f, 1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 196.0, 0.3},
        {"off, full volume, bright", 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f, 110.0, 0.8},
    };
    constexpr size_t kFrames = 4000;
    TempDirectory dir;
    std::vector<std::vector<float>> outputs;
    for (size_t n = 0; n < std::size(cases); ++n) {
        const ChainCase& c = cases[n];
        Amp amp;
        ComboAmpCore& core = *amp.core;
        const float values[] = {c.volume, c.cut, c.brilliance, c.brillianceFrequency, c.depth,
                                c.vibratoSpeed, c.tremoloSpeed, c.selector, 0.0f};
        for (int32_t i = 0; i < 9; ++i)
            core.setParameter(i, values[i]); // jump mode: at once
        core.reset();
        const std::vector<float> x = sine(c.hz, 88200.0, kFrames, c.amplitude);
        outputs.push_back(amp.render(x));
        writeFloats(dir.path / ("case_" + std::to_string(n) + "_in.bin"), x.data(), x.size());
        std::FILE* f = std::fopen((dir.path / ("case_" + std::to_string(n) + ".txt")).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "rate 88200\nvolume %.9g\ncut %.9g\nbrilliance %.9g\nbrillianceFrequency %.9g\n"
                        "depth %.9g\nvibratoSpeed %.9g\ntremoloSpeed %.9g\nmode %d\n",
                     c.volume, c.cut, c.brilliance, c.brillianceFrequency, c.depth, c.vibratoSpeed, c.tremoloSpeed,
                     ComboAmpCore::modeFor(c.selector));
        std::fclose(f);
    }
    ComboAmpCore core;
    std::vector<float> weights;
    auto append = [&weights](const float* w, int count) { weights.insert(weights.end(), w, w + count); };
    append(core.inputStage().headWeights(), ovn::sonbrix::dsp::RecurrentModel1x8::kHeadWeightCount);
    append(core.inputStage().cell().weights(), ovn::sonbrix::dsp::RecurrentModel1x8::kCellWeightCount);
    append(core.outputHead().weights(), ovn::sonbrix::dsp::GatedHead14x8::kWeightCount);
    append(core.outputCell().weights(), ovn::sonbrix::dsp::GatedRecurrentCell2x12::kWeightCount);
    writeFloats(dir.path / "weights.bin", weights.data(), weights.size());

    // The two network stages alone on a random sequence (the amplitudes the core feeds them).
    std::mt19937 rng(7);
    std::normal_distribution<float> normal(0.0f, 2.0f);
    std::vector<float> blocksIn(600);
    for (float& u : blocksIn)
        u = normal(rng);
    writeFloats(dir.path / "blocks_in.bin", blocksIn.data(), blocksIn.size());
    ovn::sonbrix::dsp::RecurrentModel1x8 inputStage = core.inputStage();
    inputStage.clearState();
    std::vector<float> blocksOut;
    for (float u : blocksIn)
        blocksOut.push_back(inputStage.process(u));
    float h[12] = {};
    for (float u : blocksIn) {
        float v[14] = {u, 0.37f};
        std::copy(h, h + 12, v + 2);
        blocksOut.push_back(core.outputHead().evaluate(v));
        float next[12];
        core.outputCell().step(v, h, next);
        std::copy(next, next + 12, h);
    }

    const std::string command = std::string("OPENBLAS_NUM_THREADS=1 ") + VT_PYTHON + " " + VT_SOURCE_DIR +
                                "/tests/cores/tools/combo_amp_reference.py " + dir.path.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::vector<double> blocksRef = readDoubles(dir.path / "blocks_out.bin");
    ASSERT_EQ(blocksRef.size(), blocksOut.size());
    double blockError = 0.0;
    for (size_t i = 0; i < blocksRef.size(); ++i)
        blockError = std::max(blockError, std::fabs(blocksRef[i] - blocksOut[i]) / std::max(1.0, std::fabs(blocksRef[i])));
    EXPECT_LT(blockError, 2e-6) << "network stages";

    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::vector<double> ref = readDoubles(dir.path / ("case_" + std::to_string(n) + "_out.bin"));
        ASSERT_EQ(ref.size(), kFrames) << cases[n].name;
        double peak = 0.0;
        double error = 0.0;
        for (size_t i = 0; i < kFrames; ++i) {
            peak = std::max(peak, std::fabs(ref[i]));
            error = std::max(error, std::fabs(ref[i] - outputs[n][i]));
        }
        EXPECT_GT(peak, 0.05) << cases[n].name << ": the amplifier is audible";
        EXPECT_LT(error, 2e-4 * peak) << cases[n].name << " peak " << peak;
    }
}

TEST(ComboAmpCore, BrightFilterIsALowShelfBelowItsPole)
{
    // Attenuation of the shelf far below the pole against far above it, from the filter's
    // coefficients through scipy's freqz.
    TempDirectory dir;
    for (float v : {0.0f, 1.0f}) {
        Amp amp;
        amp.core->setParameter(P::kBrillianceFrequency, v);
        const std::string command = std::string(VT_PYTHON) +
                                    " -c \"import numpy as np; from scipy import signal; "
                                    "w,h=signal.freqz([1,-" +
                                    std::to_string(amp.core->brightZero()) + "],[1,-" +
                                    std::to_string(amp.core->brightPole()) +
                                    "],worN=[2,20000],fs=88200); print('%.2f' % (20*np.log10(abs(h[0])/abs(h[1]))))\"";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = {};
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        ::pclose(pipe);
        const double db = std::atof(line);
        EXPECT_NEAR(db, v == 0.0f ? -17.0 : -29.0, 1.0) << v;
    }
}

// ---- switches ----

TEST(ComboAmpCore, SwitchesAtZeroDepthBetweenTremoloAndOffAreImmediate)
{
    Amp amp;
    ComboAmpCore& core = *amp.core;
    core.resumeSmoothing();
    const std::vector<float> x = sine(220.0, 88200.0, 128, 0.3);
    core.setParameter(P::kEffectSelector, 0.5f);
    amp.run(x.data(), 128);
    EXPECT_EQ(core.effectMode(), ComboAmpCore::kOff);
    EXPECT_FALSE(core.isFading());
    EXPECT_EQ(core.fadeGain(), 1.0f);
    core.setParameter(P::kEffectSelector, 0.0f);
    amp.run(x.data(), 128);
    EXPECT_EQ(core.effectMode(), ComboAmpCore::kTremolo);
    EXPECT_EQ(core.fadeGain(), 1.0f);
}

TEST(ComboAmpCore, SwitchToVibratoFadesThroughSilenceAndBack)
{
    Amp amp(88200.0f, 64);
    ComboAmpCore& core = *amp.core;
    core.resumeSmoothing();
    EXPECT_NEAR(core.fadeCoefficient(), std::exp(-2.99573227355399 / 882.0), 1e-7);
    const std::vector<float> x = sine(220.0, 88200.0, 64, 0.3);
    core.setParameter(P::kEffectSelector, 1.0f);
    EXPECT_EQ(core.effectMode(), ComboAmpCore::kTremolo) << "not before the audio thread takes it";
    std::vector<float> gains;
    int switchedAt = -1;
    for (int b = 0; b < 200 && (switchedAt < 0 || core.isFading() || core.fadeGain() != 1.0f); ++b) {
        amp.run(x.data(), 64);
        gains.push_back(core.fadeGain());
        if (switchedAt < 0 && core.effectMode() == ComboAmpCore::kVibrato)
            switchedAt = b;
    }
    ASSERT_GE(switchedAt, 0);
    // About 23 ms down (2030 samples: 32 blocks of 64) and as long up.
    const double blockMs = 64.0 / 88.2;
    EXPECT_NEAR(switchedAt * blockMs, 23.0, 2.0 * blockMs);
    EXPECT_EQ(gains[static_cast<size_t>(switchedAt)], 0.0f) << "switched at silence";
    EXPECT_NEAR((static_cast<double>(gains.size()) - switchedAt) * blockMs, 23.0, 3.0 * blockMs);
    EXPECT_EQ(core.fadeGain(), 1.0f);
    EXPECT_FALSE(core.isFading());
}

TEST(ComboAmpCore, BrillianceSwitchesAtOnceInJumpModeAndFadesWhileRunning)
{
    Amp amp;
    ComboAmpCore& core = *amp.core;
    core.setParameter(P::kBrilliance, 1.0f);
    EXPECT_TRUE(core.brillianceActive()) << "jump mode: at once";
    core.resumeSmoothing();
    core.setParameter(P::kBrilliance, 0.0f);
    const std::vector<float> x = sine(220.0, 88200.0, 128, 0.3);
    amp.run(x.data(), 128);
    EXPECT_TRUE(core.brillianceActive()) << "fading out first";
    EXPECT_TRUE(core.isFading());
    EXPECT_LT(core.fadeGain(), 1.0f);
    // A switch-off of the effect (resetParameters) ends the fade at once.
    core.resetParameters();
    EXPECT_FALSE(core.brillianceActive());
    EXPECT_FALSE(core.isFading());
    EXPECT_EQ(core.fadeGain(), 1.0f);
}

// ---- rest state and long runs ----

TEST(ComboAmpCore, SilenceAfterResetOrPrepareStaysSilent)
{
    Amp amp;
    const std::vector<float> loud = sine(150.0, 88200.0, 8192, 0.9);
    const std::vector<float> silence(8192, 0.0f);
    auto peakOf = [](const std::vector<float>& y) {
        float p = 0.0f;
        for (float v : y)
            p = std::max(p, std::fabs(v));
        return p;
    };
    std::vector<float> y = amp.render(silence);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_LT(peakOf(y), 1e-5f) << "after prepare";
    EXPECT_GT(peakOf(amp.render(loud)), 0.05f);
    amp.core->reset();
    y = amp.render(silence);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_LT(peakOf(y), 1e-5f) << "after reset";
}

TEST(ComboAmpCore, ResetRecomputesTheRestStateOnlyAfterAToneCutChange)
{
    Amp amp;
    ComboAmpCore& core = *amp.core;
    const int32_t computed = core.restStateComputations();
    core.reset();
    core.reset();
    EXPECT_EQ(core.restStateComputations(), computed);
    core.setParameter(P::kCut, 0.2f);
    core.reset();
    EXPECT_EQ(core.restStateComputations(), computed + 1);
    EXPECT_EQ(core.restStateCut(), 0.2f);
    core.reset();
    EXPECT_EQ(core.restStateComputations(), computed + 1);
}

TEST(ComboAmpCore, LongRunsStayFiniteAndFreeOfSubnormals)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        Amp amp(rate, 256);
        ComboAmpCore& core = *amp.core;
        core.setParameter(P::kBrilliance, 1.0f);
        core.setParameter(P::kDepth, 1.0f);
        core.resumeSmoothing();
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> knob(0.0f, 1.0f);
        const std::vector<float> loud = sine(82.0, rate, 256, 1.0);
        const std::vector<float> silence(256, 0.0f);
        // 20 s: loud passages, parameter sweeps and switches, then long silence.
        const int blocks = static_cast<int>(20.0f * rate / 256.0f);
        for (int b = 0; b < blocks; ++b) {
            if (b % 97 == 0) {
                for (int32_t i : {0, 1, 3, 4, 5, 6})
                    core.setParameter(i, knob(rng));
                core.setParameter(P::kEffectSelector, 0.5f * static_cast<float>(b % 3));
            }
            const bool quiet = b > blocks / 2;
            amp.run(quiet ? silence.data() : loud.data(), 256);
            for (int c = 0; c < 2; ++c)
                for (float y : amp.out[static_cast<size_t>(c)]) {
                    ASSERT_TRUE(std::isfinite(y)) << rate << " block " << b;
                    ASSERT_FALSE(isSubnormal(y)) << rate << " block " << b;
                    ASSERT_LT(std::fabs(y), 8.0f) << rate << " block " << b;
                }
            const auto& hp1 = core.inputHighPass();
            const auto& hp2 = core.outputHighPass();
            for (float s : {hp1.s1, hp1.s2, hp2.s1, hp2.s2})
                ASSERT_FALSE(isSubnormal(s)) << rate << " block " << b;
            for (int i = 0; i < 4; ++i)
                ASSERT_FALSE(isSubnormal(core.vibrato().section(i).s1) || isSubnormal(core.vibrato().section(i).s2));
        }
    }
}

// ---- in the rack ----

class ComboAmpEffect : public OVN::DSP::IDSPCoreToEffectBaseAdapter<ComboAmpCore> {
public:
    void setParameter(int index, float value) { core().setParameter(index, value); }
};

class ComboAmpBinding : public OVN::VLTR::COMP::ComponentAudio<ComboAmpEffect> {
public:
    using IndexAdaptor =
        OVN::VLTR::COMP::EffectValueChangeAdaptorIdx<ComboAmpEffect, OVN::VLTR::COMP::IdentityValueConverter>;
    void createParameters() override
    {
        OVN::VLTR::COMP::ComponentAudioBase::createParameters();
        volume = addFloatParameter(new IndexAdaptor(&ComboAmpEffect::setParameter, P::kVolume), "Volume", "volume",
                                   nullptr, true, true);
        selector = addFloatParameter(new IndexAdaptor(&ComboAmpEffect::setParameter, P::kEffectSelector),
                                     "Effect Selector", "effectsSelector", nullptr, true, true);
    }
    OVN::VLTR::COMP::ProcessFunction processFunction() override { return &process; }
    OVN::VLTR::COMP::ControlFunction controlFunction() override { return &control; }
    static void process(void* effect, int32_t frames, const OVN::VLTR::COMP::SignalRecord& record)
    {
        ComboAmpEffect::processInPlace(*static_cast<ComboAmpEffect*>(effect), frames, record.buffers.data());
    }
    static void control(void* effect) { ComboAmpEffect::controlInPlace(*static_cast<ComboAmpEffect*>(effect)); }

    OVN::VLTR::COMP::Parameter<float>* volume = nullptr;
    OVN::VLTR::COMP::Parameter<float>* selector = nullptr;
};

class ComboAmpUnit : public OVN::VLTR::COMP::Component {
public:
    int32_t typeId() const override { return 990001; }
    OVN::VLTR::COMP::ComponentAudioBase* createAudio() override { return new ComboAmpBinding; }
    ComboAmpBinding& binding() { return *static_cast<ComboAmpBinding*>(audio()); }
    ComboAmpEffect& effect() { return binding().dsp(); }
};

TEST(ComboAmpCore, RunsBehindTheAdapterInARackProcessListWithoutAllocating)
{
    constexpr int32_t kBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;
    ComboAmpUnit unit;
    unit.createAudioObject();
    unit.audio()->createParameters();
    unit.activate();
    unit.binding().prepare(44100.0f, kBlock);
    unit.binding().resetParametersToDefaults();
    EXPECT_EQ(unit.effect().timeInfoFlags(), 3u) << "tempo and song position";
    EXPECT_EQ(unit.effect().core().internalRate(), 88200.0f);
    std::vector<float> buffers[2];
    for (auto& b : buffers)
        b.assign(kBlock, 0.0f);
    OVN::VLTR::COMP::SignalRecord main;
    main.buffers = {buffers[0].data(), buffers[1].data()};
    OVN::VLTR::AUDIO::ProcessList list;
    list.build({&unit}, nullptr, main);

    unit.switchOn(true);
    double t = 0.0;
    float peak = 0.0f;
    long allocations = -1;
    {
        vt_test::AllocationScope scope;
        for (int b = 0; b < 600; ++b) {
            if (b == 200)
                unit.binding().selector->setValue(1.0f); // vibrato: a fade through silence
            if (b == 300)
                unit.binding().volume->setValue(0.9f);
            for (int i = 0; i < kBlock; ++i, t += 1.0) {
                const auto x = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 220.0 * t / 44100.0));
                buffers[0][static_cast<size_t>(i)] = x;
                buffers[1][static_cast<size_t>(i)] = x;
            }
            list.runAudio(kBlock);
            list.runControl();
            for (int i = 0; i < kBlock; ++i) {
                ASSERT_TRUE(std::isfinite(buffers[0][static_cast<size_t>(i)]));
                if (b > 100)
                    peak = std::max(peak, std::fabs(buffers[0][static_cast<size_t>(i)]));
            }
        }
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(unit.effect().core().effectMode(), ComboAmpCore::kVibrato);
    EXPECT_FLOAT_EQ(unit.effect().core().value(P::kVolume), 0.9f) << "smoothed to the new volume";
    EXPECT_GT(peak, 0.05f);
    list.clearAudioStartedMarks();
    list.clear();
}

} // namespace
