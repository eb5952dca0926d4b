// The bass-amp core: parameter defaults and texts, the rate-adapted decays, the equaliser and
// Lo Mid laws, the settle cache, silence after settling, clean long runs at the usual rates
// without allocation, and the core behind the effect adapter.

#include "tests/support/AllocationCounter.h"

#include "cores/amps/DevoZivarev.h"
#include "engine/dsp/IDSPCoreToEffectBaseAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <memory>
#include <utility>
#include <vector>

using ovn::sonbrix::dsp::devozivarev::DevoZivarev;
using P = DevoZivarev::Parameter;

namespace {

// Initialised, parameters reset (jump mode), prepared and reset, as the adapter leaves it.
struct Amp {
    explicit Amp(float rate = 48000.0f, int32_t block = 128) : block(block)
    {
        core->init();
        core->resetParameters();
        core->setSampleRate(rate, block);
        core->reset();
        in.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
        out.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
    }
    // One block of a mono signal from gen(t); returns the peak of the output.
    template <class Gen>
    float run(Gen gen)
    {
        for (int32_t i = 0; i < block; ++i, ++t)
            in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] = gen(t);
        const float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        core->process(ins, outs, block);
        core->updateParameters();
        float peak = 0.0f;
        for (int32_t i = 0; i < block; ++i) {
            const float v = out[0][static_cast<size_t>(i)];
            if (!std::isfinite(v) || (v != 0.0f && !std::isnormal(v)))
                bad = true;
            if (v != out[1][static_cast<size_t>(i)])
                bad = true;
            peak = std::max(peak, std::fabs(v));
        }
        return peak;
    }
    float silence(int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
            peak = std::max(peak, run([](long) { return 0.0f; }));
        return peak;
    }
    std::unique_ptr<DevoZivarev> core = std::make_unique<DevoZivarev>();
    int32_t block;
    long t = 0;
    bool bad = false;
    std::vector<std::vector<float>> in, out;
};

float sine(long t, double hz, double rate, float level)
{
    return level * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(t) / rate));
}

} // namespace

TEST(DevoZivarev, DefaultsTextsAndRamp)
{
    DevoZivarev core;
    core.init();
    const float defaults[] = {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(core.defaultValue(i), defaults[i]) << i;
    EXPECT_EQ(core.smoothingTimeMs(), 75);
    EXPECT_EQ(core.targetSampleRate(), DevoZivarev::kTarget88200);

    struct Text {
        int32_t index;
        float value;
        const char* text;
    };
    const Text texts[] = {{2, 0.3f, "Off"}, {3, 0.5f, "On"}, {1, 0.49f, "Off"}, {9, 1.0f, "10.00"},
                          {0, 0.0f, "0.00"}, {6, 0.25f, "2.50"}, {8, 0.123f, "1.23"}};
    for (const Text& t : texts)
        EXPECT_EQ(core.formatValue(t.index, t.value), t.text) << t.index << " " << t.value;
}

TEST(DevoZivarev, ChainMatchesTheNumpyReference)
{
    // At 96 kHz (no resampling) with constant controls: the settle and then every frame.
    constexpr int kFrames = 4096;
    std::vector<float> input(kFrames);
    for (int t = 0; t < kFrames; ++t)
        input[static_cast<size_t>(t)] = sine(t, 110.0, 96000.0, 0.6f) + (t > 2000 && t < 2600 ? 0.4f : 0.0f);
    const std::string inputPath = testing::TempDir() + "/devozivarev_input.txt";
    {
        std::ofstream file(inputPath);
        file.precision(9);
        for (float x : input)
            file << x << "\n";
    }
    const float settings[][10] = {
        {0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
        {0.8f, 1.0f, 1.0f, 1.0f, 0.2f, 0.1f, 0.9f, 0.15f, 0.9f, 0.05f},
        {0.3f, 0.0f, 1.0f, 0.0f, 0.9f, 0.0f, 0.0f, 1.0f, 0.1f, 1.0f},
    };
    for (const auto& values : settings) {
        std::ostringstream command;
        command << "OPENBLAS_NUM_THREADS=1 " << VT_PYTHON << " " << VT_SOURCE_DIR
                << "/tests/cores/tools/devozivarev_reference.py";
        for (float v : values)
            command << " " << v;
        command << " < " << inputPath;
        std::vector<double> expected;
        std::FILE* pipe = ::popen(command.str().c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        double v = 0.0;
        while (std::fscanf(pipe, "%lf", &v) == 1)
            expected.push_back(v);
        ::pclose(pipe);
        ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));

        Amp amp(96000.0f, 128);
        for (int32_t i = 0; i < 10; ++i)
            amp.core->setParameter(i, values[i]);
        amp.core->setSampleRate(96000.0f, 128);
        amp.core->reset();
        double peak = 0.0, worst = 0.0;
        for (int b = 0; b < kFrames / 128; ++b) {
            amp.run([&](long t) { return input[static_cast<size_t>(t)]; });
            for (int i = 0; i < 128; ++i) {
                const double e = expected[static_cast<size_t>(b * 128 + i)];
                peak = std::max(peak, std::fabs(e));
                worst = std::max(worst, std::fabs(amp.out[0][static_cast<size_t>(i)] - e));
            }
        }
        EXPECT_GT(peak, 1e-4) << values[0];
        EXPECT_LT(worst, 1e-3 * peak + 1e-6) << "volume " << values[0] << ": peak " << peak;
    }
}

TEST(DevoZivarev, DecaysFollowTheInternalRate)
{
    Amp at96(48000.0f);
    EXPECT_EQ(at96.core->internalRate(), 96000.0f);
    const float volume[] = {0.99969637f, 0.99744403f, 0.70889205f, 0.17526218f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(at96.core->volumeDecays()[static_cast<size_t>(i)], volume[i], 2e-6f) << i;
        EXPECT_EQ(at96.core->volumeGains()[static_cast<size_t>(i)], 1.0f);
    }
    EXPECT_FLOAT_EQ(at96.core->hiMidDecays()[1], 0.98077404f);
    EXPECT_FLOAT_EQ(at96.core->loMidDecays()[2], 0.98344886f);
    EXPECT_NEAR(at96.core->masterDecay(), 0.99940383f, 2e-6f);
    EXPECT_EQ(at96.core->masterGain(), 1.0f);

    Amp at88(44100.0f);
    EXPECT_EQ(at88.core->internalRate(), 88200.0f);
    const double r = 96000.0 / 88200.0;
    EXPECT_NEAR(at88.core->masterGain(), r, 1e-6);
    EXPECT_NEAR(at88.core->loMidDecays()[1], std::pow(0.99981856, r), 1e-6);
    EXPECT_NEAR(at88.core->volumeDecays()[2], std::pow(0.70889205, r), 2e-6);
    Amp unchanged(96000.0f);
    EXPECT_EQ(unchanged.core->internalRate(), 96000.0f);
}

TEST(DevoZivarev, EqualiserAndLoMidLaws)
{
    Amp amp;
    auto& core = *amp.core;
    // At rest every section is flat.
    for (const auto* b : {&core.loCutShelf(), &core.midContourBell(), &core.hiBoostShelf(), &core.loMidBell()})
        EXPECT_EQ(b->m1, 0.0f);

    // Lo Mid below 0.21 cuts the bell, the stage stays conditioned on 0.21.
    core.setParameter(P::kLoMid, 0.0f);
    OVN::DSP::Biquad expected;
    OVN::DSP::computeBiquadCoefficients(expected, 220.0f, 0.7f, -4.0f, 2, 96000.0f);
    EXPECT_FLOAT_EQ(core.loMidBell().m1, expected.m1);
    EXPECT_FLOAT_EQ(core.loMidBell().a1, expected.a1);
    EXPECT_EQ(core.loMidConditioning(), 0.21f);
    core.setParameter(P::kLoMid, 0.21f);
    EXPECT_EQ(core.loMidBell().m1, 0.0f);
    core.setParameter(P::kLoMid, 0.7f);
    EXPECT_EQ(core.loMidConditioning(), 0.7f);

    // A switch turned on while smoothing lands fully at the first ramp step.
    core.resumeSmoothing();
    core.setParameter(P::kLoCut, 1.0f);
    core.updateParameters();
    amp.run([](long) { return 0.0f; });
    const float a = std::pow(10.0f, -10.0f / 40.0f);
    EXPECT_FLOAT_EQ(core.loCutShelf().m2, a * a - 1.0f);
    EXPECT_LT(core.value(P::kLoCut), 0.5f) << "the ramped value itself is still on its way";
    // The gains survive a new rate.
    core.setSampleRate(44100.0f, 128);
    EXPECT_FLOAT_EQ(core.loCutShelf().m2, a * a - 1.0f);
    EXPECT_FLOAT_EQ(core.loMidBell().m1, 0.0f);
}

TEST(DevoZivarev, ResetSettlesOnlyChangedStages)
{
    Amp amp;
    auto& core = *amp.core;
    EXPECT_EQ(core.longSettleRuns(), 0) << "the adapter's reset after prepare";
    core.setSampleRate(48000.0f, 128);
    EXPECT_EQ(core.longSettleRuns(), 4);
    core.reset();
    EXPECT_EQ(core.longSettleRuns(), 0);
    const float quiet = amp.silence(20);

    core.setParameter(P::kMaster, 0.8f);
    core.reset();
    EXPECT_EQ(core.longSettleRuns(), 1);
    core.setParameter(P::kHiMid, 0.8f);
    core.reset();
    EXPECT_EQ(core.longSettleRuns(), 3) << "Hi Mid, Lo Mid and Master";
    core.setParameter(P::kVolume, 0.9f);
    core.reset();
    EXPECT_EQ(core.longSettleRuns(), 1);
    // Cached and fresh settles give the same rest state.
    core.setParameter(P::kMaster, 0.5f);
    core.setParameter(P::kHiMid, 0.5f);
    core.setParameter(P::kVolume, 0.5f);
    core.setSampleRate(48000.0f, 128);
    EXPECT_EQ(core.longSettleRuns(), 4);
    EXPECT_LE(amp.silence(20), std::max(quiet, 1e-4f));
}

TEST(DevoZivarev, SilenceAfterSettlingAndCleanLongRunsAtEveryRate)
{
    for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Amp amp(rate);
        const float rest = amp.silence(50);
        EXPECT_LT(rest, 1e-3f) << "high-passes preloaded to the settled levels";
        float loud = 0.0f;
        long allocations = -1;
        {
            vt_test::AllocationScope scope;
            amp.core->resumeSmoothing();
            for (int b = 0; b < 400; ++b) {
                if (b % 50 == 0) {
                    amp.core->setParameter(P::kBass, static_cast<float>(b % 100) / 100.0f);
                    amp.core->setParameter(P::kHiBoost, (b / 50) % 2 == 0 ? 1.0f : 0.0f);
                    amp.core->setParameter(P::kBoost, static_cast<float>(b % 150) / 150.0f);
                }
                loud = std::max(loud, amp.run([&](long t) { return sine(t, 82.4, rate, 0.8f); }));
            }
            amp.silence(3000);
            amp.core->reset();
            allocations = scope.allocations();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_FALSE(amp.bad) << "NaN, subnormal or unequal channels";
        EXPECT_GT(loud, 1e-3f);
        EXPECT_LT(loud, 50.0f);
    }
}

TEST(DevoZivarev, VolumeOrMasterAtZeroIsSilent)
{
    for (P index : {P::kVolume, P::kMaster}) {
        Amp amp;
        amp.core->setParameter(index, 0.0f);
        amp.core->reset();
        float peak = 0.0f;
        for (int b = 0; b < 50; ++b)
            peak = std::max(peak, amp.run([](long t) { return sine(t, 110.0, 96000.0, 0.5f); }));
        EXPECT_EQ(peak, 0.0f);
    }
}

TEST(DevoZivarev, RunsThroughTheEffectAdapter)
{
    auto effect = std::make_unique<OVN::DSP::IDSPCoreToEffectBaseAdapter<DevoZivarev>>(std::in_place);
    ASSERT_TRUE(effect->initialize());
    effect->prepare(48000.0f, 256, 2);
    effect->reset();
    effect->switchOnNow(false);
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    float peak = 0.0f;
    long t = 0;
    for (int b = 0; b < 100; ++b) {
        for (size_t i = 0; i < 256; ++i, ++t)
            left[i] = right[i] = sine(t, 55.0, 48000.0, 0.5f);
        effect->processBlock(channels, channels, 256);
        effect->controlBlock();
        for (size_t i = 0; i < 256; ++i) {
            ASSERT_TRUE(std::isfinite(left[i]));
            ASSERT_EQ(left[i], right[i]);
            peak = std::max(peak, std::fabs(left[i]));
        }
    }
    EXPECT_GT(peak, 1e-3f);
    EXPECT_EQ(effect->core().value(P::kVolume), 0.5f);
}
