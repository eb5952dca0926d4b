// The modulatable core base on its own: the internal rate it picks, the smoothing of its
// parameters block by block and sample by sample, the two parameter modes, the converter
// path and the default display texts.

#include "support/GainCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using ovn::sonbrix::dsp::ModulatableDSPCoreBase;
using vt_test::GainCore;

namespace {

using K = ModulatableDSPCoreBase::TargetSampleRate;

// A core as its adapter leaves it: initialised, prepared, in smoothing mode.
struct PreparedCore {
    explicit PreparedCore(float rate = 88200.0f, int32_t block = 64, K k = K::kTarget88200) : core(k)
    {
        core.init();
        core.setSampleRate(rate, block);
        core.resumeSmoothing();
        in.assign(2, std::vector<float>(static_cast<size_t>(block), 1.0f));
        out.assign(2, std::vector<float>(static_cast<size_t>(block), 0.0f));
        this->block = block;
    }
    // One block of frames through process, then the block step.
    void run(int32_t frames = -1)
    {
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        core.process(inputs, outputs, frames < 0 ? block : frames);
        core.updateParameters();
    }
    GainCore core;
    std::vector<std::vector<float>> in, out;
    int32_t block = 0;
};

TEST(CoreBase, InternalRateIsThePowerOfTwoNearestTheTarget)
{
    struct Case {
        K k;
        float rate;
        int32_t block;
        float factor;
        float internalRate;
        int32_t internalBlock;
    };
    const Case cases[] = {
        {K::kTarget88200, 44100.0f, 64, 2.0f, 88200.0f, 128},   {K::kTarget88200, 48000.0f, 64, 2.0f, 96000.0f, 128},
        {K::kTarget88200, 88200.0f, 64, 1.0f, 88200.0f, 64},    {K::kTarget88200, 96000.0f, 64, 1.0f, 96000.0f, 64},
        {K::kTarget88200, 176400.0f, 64, 0.5f, 88200.0f, 32},   {K::kTarget88200, 192000.0f, 64, 0.5f, 96000.0f, 32},
        {K::kTarget44100, 44100.0f, 128, 1.0f, 44100.0f, 128},  {K::kTarget44100, 48000.0f, 128, 1.0f, 48000.0f, 128},
        {K::kTarget44100, 96000.0f, 128, 0.5f, 48000.0f, 64},   {K::kTarget44100, 130000.0f, 128, 0.25f, 32500.0f, 32},
        {K::kTarget176400, 48000.0f, 128, 4.0f, 192000.0f, 512}, {K::kTarget176400, 96000.0f, 128, 2.0f, 192000.0f, 256},
        {K::kTarget88200, 176400.0f, 1, 0.5f, 88200.0f, 1},     // roundf(0.5) = 1
    };
    for (const Case& c : cases) {
        GainCore core(c.k);
        core.init();
        EXPECT_TRUE(core.setSampleRate(c.rate, c.block));
        EXPECT_EQ(core.oversamplingFactor(), c.factor) << c.k << " " << c.rate;
        EXPECT_EQ(core.internalRate(), c.internalRate) << c.k << " " << c.rate;
        EXPECT_EQ(core.internalBlockSize(), c.internalBlock) << c.k << " " << c.rate;
        EXPECT_EQ(core.isOversampling(), c.factor != 1.0f);
        EXPECT_EQ(core.preparedRate, c.internalRate) << "prepareCore sees the internal rate";
        EXPECT_EQ(core.preparedFactor, c.factor);
        EXPECT_EQ(core.preparedBlock, c.internalBlock);
    }
}

TEST(CoreBase, SetSampleRateReportsPrepareCoreAndRejectsANegativeBlock)
{
    GainCore core;
    core.init();
    core.prepareResult = false;
    EXPECT_FALSE(core.setSampleRate(88200.0f, 128));
    EXPECT_THROW(core.setSampleRate(44100.0f, -1), std::length_error);
}

TEST(CoreBase, AtTheHostRateTheCoreProcessesTheCallersChannels)
{
    PreparedCore p(48000.0f, 32, K::kTarget44100);
    ASSERT_FALSE(p.core.isOversampling());
    const float* inputs[2] = {p.in[0].data(), p.in[1].data()};
    float* outputs[2] = {p.out[0].data(), p.out[1].data()};
    p.core.process(inputs, outputs, 32);
    EXPECT_EQ(p.core.lastInputs, inputs);
    EXPECT_EQ(p.core.lastOutputs, outputs);
    EXPECT_EQ(p.core.upsampler().kind(), OVN::DSP::Resampler::Kind::None) << "no converter is set up";
}

TEST(CoreBase, RampLengthIsTheSmoothingTimeInWholeInternalBlocks)
{
    struct Case {
        float rate;
        int32_t block;
        int32_t blocks;
    };
    // 20 ms at 88200 Hz in 64-sample blocks: 27.56 -> 28; tiny rates give at least one block.
    const Case cases[] = {{88200.0f, 64, 28}, {44100.0f, 32, 28}, {96000.0f, 128, 15}, {88200.0f, 4096, 1}};
    for (const Case& c : cases) {
        GainCore core;
        core.init();
        core.setSampleRate(c.rate, c.block);
        EXPECT_EQ(core.smoother().length(), c.blocks) << c.rate << " " << c.block;
        EXPECT_FLOAT_EQ(core.smoother().step(), 1.0f / static_cast<float>(c.blocks * core.internalBlockSize()));
    }
}

TEST(CoreBase, JumpModeAppliesAtOnceAndCallsTheCallbackOnce)
{
    GainCore core;
    core.init();
    EXPECT_TRUE(core.jumpOnSet());
    EXPECT_EQ(core.value(GainCore::kGain), 0.5f) << "init brings the defaults";
    EXPECT_EQ(core.value(GainCore::kSpare), 0.25f);
    EXPECT_EQ(core.initCoreCalls, 1);
    core.clearRecords();
    core.setParameter(GainCore::kGain, 0.8f);
    EXPECT_EQ(core.callbacks[GainCore::kGain], 1);
    EXPECT_EQ(core.callbacks[GainCore::kOffset], 0);
    EXPECT_EQ(core.value(GainCore::kGain), 0.8f);
    EXPECT_EQ(core.getParameter(GainCore::kGain), 0.8f);
    EXPECT_EQ(core.smoother().current(GainCore::kGain), 0.8f);
}

TEST(CoreBase, SmoothedChangeRampsLinearlyOverTheRampBlocks)
{
    PreparedCore p(88200.0f, 64);
    const int32_t n = p.core.smoother().length();
    ASSERT_EQ(n, 28);
    p.core.clearRecords();
    p.core.setParameter(GainCore::kGain, 0.9f);
    EXPECT_EQ(p.core.getParameter(GainCore::kGain), 0.9f) << "getParameter answers the value set";
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.5f) << "nothing moves before the block step";
    EXPECT_EQ(p.core.callbacks[GainCore::kGain], 0);
    p.run(); // the change was posted before this block's step: no sample moves yet
    EXPECT_EQ(p.core.callbacks[GainCore::kGain], 0);
    EXPECT_EQ(p.core.smoother().state(), GainCore::Smoother::kStarted);
    p.core.trace.clear();
    for (int b = 0; b < n; ++b)
        p.run();
    ASSERT_EQ(p.core.trace.size(), static_cast<size_t>(n * 64));
    for (size_t i = 0; i < p.core.trace.size(); ++i) {
        const float expected = 0.5f + 0.4f * static_cast<float>(i + 1) / static_cast<float>(n * 64);
        ASSERT_NEAR(p.core.trace[i], expected, 2e-6f) << i;
    }
    EXPECT_NEAR(p.core.trace.back(), 0.9f, 1e-6f) << "the last sample of the ramp is at the target";
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.9f) << "settled exactly";
    EXPECT_EQ(p.core.callbacks[GainCore::kOffset], 0) << "a parameter that did not change is not notified";
    const int calls = p.core.callbacks[GainCore::kGain];
    EXPECT_GE(calls, n * 64);
    p.run();
    p.run();
    EXPECT_EQ(p.core.callbacks[GainCore::kGain], calls) << "no callbacks once settled";
    EXPECT_EQ(p.out[0][0], 1.8f) << "the callback keeps the core's gain";
}

TEST(CoreBase, OnlyTheLastOfTwoChangesBetweenBlocksIsRampedTo)
{
    PreparedCore p;
    p.core.setParameter(GainCore::kGain, 0.1f);
    p.core.setParameter(GainCore::kGain, 0.7f);
    p.run();
    EXPECT_EQ(p.core.smoother().target(GainCore::kGain), 0.7f);
    for (int b = 0; b < p.core.smoother().length() + 1; ++b)
        p.run();
    for (float v : p.core.trace)
        ASSERT_GE(v, 0.5f) << "never towards the first value";
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.7f);
}

TEST(CoreBase, AChangeRetargetsARunningRampFromWhereItStands)
{
    PreparedCore p;
    p.core.setParameter(GainCore::kGain, 1.0f);
    for (int b = 0; b < 11; ++b)
        p.run();
    const float reached = p.core.value(GainCore::kGain);
    ASSERT_GT(reached, 0.5f);
    ASSERT_LT(reached, 1.0f);
    p.core.setParameter(GainCore::kGain, 0.0f);
    p.core.trace.clear();
    p.run(); // takes the new target
    p.run();
    ASSERT_FALSE(p.core.trace.empty());
    EXPECT_GT(p.core.trace[63], reached) << "the old ramp runs on until the block step";
    EXPECT_LT(p.core.trace[64], p.core.trace[63]) << "then turns";
    EXPECT_LT(std::fabs(p.core.trace[64] - p.core.trace[63]), 0.001f) << "without a jump";
    for (int b = 0; b < p.core.smoother().length(); ++b)
        p.run();
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.0f);
}

TEST(CoreBase, ASubUlpChangeLandsAtTheNextBlockStepWithoutARamp)
{
    PreparedCore p;
    p.core.clearRecords();
    const float next = std::nextafter(0.5f, 0.0f); // below 0.5 by less than the float spacing above it
    p.core.setParameter(GainCore::kGain, next);
    p.core.updateParameters();
    EXPECT_EQ(p.core.smoother().delta(GainCore::kGain), 0.0f) << "the lane does not ramp";
    EXPECT_EQ(p.core.smoother().current(GainCore::kGain), next);
    EXPECT_EQ(p.core.value(GainCore::kGain), next);
}

TEST(CoreBase, ShortBlocksStillEndTheRampOnTheTarget)
{
    // The rack hands shorter spans than the prepared block; the ramp counts blocks.
    PreparedCore p(88200.0f, 64);
    p.core.setParameter(GainCore::kGain, 0.9f);
    p.core.updateParameters();
    for (int b = 0; b < p.core.smoother().length(); ++b)
        p.run(20);
    EXPECT_FALSE(p.core.smoother().isRamping());
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.9f);
    p.run(20);
    EXPECT_EQ(p.out[0][19], 1.8f) << "the core's gain followed";
}

TEST(CoreBase, ResetParametersLandsOnTheLastValuesAndNotifiesEveryParameterInOrder)
{
    PreparedCore p;
    p.core.setParameter(GainCore::kGain, 0.2f);
    p.run();
    p.run();
    p.core.setParameter(GainCore::kOffset, 0.3f);
    p.core.setParameter(GainCore::kGain, 0.6f);
    p.core.clearRecords();
    p.core.resetParameters();
    EXPECT_TRUE(p.core.jumpOnSet());
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.6f);
    EXPECT_EQ(p.core.value(GainCore::kOffset), 0.3f);
    EXPECT_EQ(p.core.value(GainCore::kSpare), 0.25f);
    EXPECT_EQ(p.core.callbackOrder, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(p.core.smoother().isRamping());
    p.core.clearRecords();
    p.run();
    p.run();
    EXPECT_EQ(p.core.callbacks, (std::array<int, 3>{0, 0, 0})) << "nothing left to ramp";
}

TEST(CoreBase, InitAfterRunningClearsTheSmootherAndReappliesTheDefaults)
{
    PreparedCore p;
    p.core.setParameter(GainCore::kGain, 1.0f);
    for (int b = 0; b < 5; ++b)
        p.run();
    p.core.resetParameters(); // jump mode, as the adapter leaves a core that is off
    p.core.init();
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.5f);
    EXPECT_EQ(p.core.getParameter(GainCore::kGain), 0.5f);
    EXPECT_EQ(p.core.smoother().current(GainCore::kGain), 0.5f);
    EXPECT_EQ(p.core.smoother().counter(GainCore::kGain), 0.0f);
    EXPECT_EQ(p.core.smoother().current(3), 0.0f) << "the spare lane is cleared too";
    EXPECT_FALSE(p.core.smoother().isRamping());
    EXPECT_EQ(p.core.smoother().state(), GainCore::Smoother::kIdle);
}

TEST(CoreBase, InitInSmoothingModePostsTheDefaultsAsTargets)
{
    PreparedCore p;
    p.core.setParameter(GainCore::kGain, 0.9f);
    for (int b = 0; b < 40; ++b)
        p.run();
    p.core.init();
    EXPECT_EQ(p.core.value(GainCore::kGain), 0.9f) << "values stay until the ramp";
    EXPECT_TRUE(p.core.smoother().hasNewTarget());
    EXPECT_EQ(p.core.smoother().pending(GainCore::kGain), 0.5f);
}

TEST(CoreBase, OversampledPathRunsTheCoreOnceAtTheInternalRateAndKeepsTheSignal)
{
    // 48 kHz host, target 88.2 kHz: the core runs at 96 kHz on twice the frames.
    PreparedCore p(48000.0f, 64, K::kTarget88200);
    ASSERT_TRUE(p.core.isOversampling());
    ASSERT_EQ(p.core.internalBlockSize(), 128);
    p.core.setParameter(GainCore::kGain, 0.5f); // unity gain
    const int blocks = 40;
    std::vector<float> input, output;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 64; ++i) {
            const float x = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(b * 64 + i) / 48000.0f);
            p.in[0][static_cast<size_t>(i)] = x;
            p.in[1][static_cast<size_t>(i)] = -x;
            input.push_back(x);
        }
        const int before = p.core.processCalls;
        p.run();
        ASSERT_EQ(p.core.processCalls, before + 1) << "one processCore call per block";
        ASSERT_EQ(p.core.maxCoreFrames, 128);
        output.insert(output.end(), p.out[0].begin(), p.out[0].end());
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(p.out[1][static_cast<size_t>(i)], -p.out[0][static_cast<size_t>(i)]);
    }
    // After the converters' delay the output is the input again, delayed.
    double best = 0.0;
    for (int lag = 0; lag < 64; ++lag) {
        double dot = 0.0, ei = 0.0, eo = 0.0;
        for (size_t i = 1024; i < input.size(); ++i) {
            dot += static_cast<double>(input[i - static_cast<size_t>(lag)]) * output[i];
            ei += static_cast<double>(input[i - static_cast<size_t>(lag)]) * input[i - static_cast<size_t>(lag)];
            eo += static_cast<double>(output[i]) * output[i];
        }
        best = std::max(best, dot / std::sqrt(ei * eo));
    }
    EXPECT_GT(best, 0.999);
}

TEST(CoreBase, QuarterRateBlocksOfOddLengthStayInsideTheChannelBuffers)
{
    // k = 0 at 176400 Hz runs at a quarter of the host rate; a 5-frame block can yield two
    // internal frames although the rounded internal block is one.
    PreparedCore p(176400.0f, 5, K::kTarget44100);
    ASSERT_EQ(p.core.oversamplingFactor(), 0.25f);
    ASSERT_EQ(p.core.internalBlockSize(), 1);
    for (int b = 0; b < 64; ++b)
        p.run();
    EXPECT_EQ(p.core.maxCoreFrames, 2);
    EXPECT_LE(static_cast<size_t>(p.core.maxCoreFrames), p.core.channelBufferFrames());
}

TEST(CoreBase, UndersampledBlocksOfAnyLengthJoinWithoutSeams)
{
    // At a quarter of the host rate, block lengths that the factor does not divide make the
    // internal frame count vary from block to block; the converters carry their phase.
    for (int32_t block : {5, 37, 44, 100, 128}) {
        PreparedCore p(176400.0f, block, K::kTarget44100);
        std::vector<float> output;
        size_t t = 0;
        for (int b = 0; b < 6000 / block; ++b) {
            for (int32_t i = 0; i < block; ++i, ++t) {
                const auto x = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 200.0 * static_cast<double>(t) / 176400.0));
                p.in[0][static_cast<size_t>(i)] = x;
                p.in[1][static_cast<size_t>(i)] = x;
            }
            p.run();
            output.insert(output.end(), p.out[0].begin(), p.out[0].end());
        }
        float step = 0.0f;
        for (size_t i = 2000; i < output.size(); ++i)
            step = std::max(step, std::fabs(output[i] - output[i - 1]));
        const auto sineStep = static_cast<float>(0.5 * 2.0 * M_PI * 200.0 / 176400.0);
        EXPECT_LE(step, sineStep * 1.01f) << block;
        EXPECT_GT(step, sineStep * 0.9f) << block << ": the sine passes";
    }
}

TEST(CoreBase, FixedAnswersOfTheInterface)
{
    GainCore core;
    EXPECT_EQ(core.getNumInputChannels(), 2);
    EXPECT_EQ(core.getNumOutputChannels(), 2);
    EXPECT_EQ(core.reservedQuery(), 0);
    EXPECT_EQ(core.latencySamples(), GainCore::kLatency) << "the core's own figure";
    EXPECT_EQ(core.componentValue(), 0);
    EXPECT_EQ(core.reservedValue(), 0);
    EXPECT_EQ(core.smoothingTimeMs(), 20);
    EXPECT_EQ(core.internalRate(), 1.0f);
    EXPECT_EQ(core.internalBlockSize(), 1);
    EXPECT_FALSE(core.isOversampling());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&core) % 64, 0u);
    auto heap = std::make_unique<GainCore>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.get()) % 64, 0u);
}

TEST(CoreBase, DefaultDisplayTextIsAPercentageWithOneDecimal)
{
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {{0, 0.5f, "50.0 %"}, {2, 1.0f, "100.0 %"}, {1, 0.0f, "0.0 %"}, {7, 0.123f, "12.3 %"}};
    GainCore core;
    for (const auto& c : cases)
        EXPECT_EQ(core.formatValue(c.index, c.value), c.text) << c.value;
}

TEST(CoreBase, DefaultDisplayTextMatchesPythonsPrintfFormatting)
{
    // Values whose percentage lies on or next to a rounding boundary, passed as exact float
    // bit patterns; Python formats the same double with the same pattern.
    std::vector<float> values = {0.0f, 1.0f, 0.5f, 0.0125f, 0.0005f, 0.00049999f, 0.99995f, 0.33333334f, 1e-9f};
    for (int i = 0; i <= 40; ++i)
        values.push_back(static_cast<float>(i) * 0.025f + 0.00049f);
    std::ostringstream script;
    script << VT_PYTHON << " -c \"import struct,sys\nfor h in sys.argv[1:]: print('%3.1f %%' % "
              "(struct.unpack('<f', bytes.fromhex(h))[0] * 100.0))\"";
    for (float v : values) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        char hex[16];
        std::snprintf(hex, sizeof hex, " %02x%02x%02x%02x", bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF,
                      bits >> 24);
        script << hex;
    }
    FILE* pipe = popen(script.str().c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    char line[128];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_EQ(lines.size(), values.size());
    GainCore core;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(core.formatValue(static_cast<int32_t>(i % 3), values[i]), lines[i]) << values[i];
}

} // namespace
