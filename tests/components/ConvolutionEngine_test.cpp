// The cabinet convolution engine: zero added latency, mono sum and stereo, resampling of a
// response at another rate, the hand-over of a new response (warm-up, cross-fade, no step
// beyond the fade), requests during a hand-over, the worker's bounded wait and the volume.

#include "components/cabinets/ConvolutionCabBase.h"
#include "components/cabinets/DecibelTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <cmath>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

using OVN::DSP::ConvolutionCabBase;
using OVN::DSP::DecibelTable;
using OVN::DSP::ResponseBlock;

// A cabinet whose response is whatever the test sets.
class TestCabinet : public ConvolutionCabBase {
public:
    TestCabinet() : ConvolutionCabBase(-60.0f, -10.0f, false) {}
    void setResponse(std::vector<float> left, std::vector<float> right, int32_t rate, bool stereo)
    {
        std::lock_guard lock(m_mutex);
        m_left = std::move(left);
        m_right = std::move(right);
        m_rate = rate;
        m_stereoResponse = stereo;
    }
    int builds = 0;

protected:
    void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) override
    {
        std::lock_guard lock(m_mutex);
        ++builds;
        out.resize(static_cast<int32_t>(m_left.size()));
        for (size_t i = 0; i < m_left.size(); ++i) {
            out.channel(0)[i] = m_left[i];
            out.channel(1)[i] = m_right.empty() ? m_left[i] : m_right[i];
        }
        sampleRate = m_rate;
        stereo = m_stereoResponse;
    }

private:
    std::mutex m_mutex;
    std::vector<float> m_left, m_right;
    int32_t m_rate = 0;
    bool m_stereoResponse = false;
};

struct Engine {
    static constexpr float kRate = 44100.0f;
    static constexpr int kBlock = 100;

    explicit Engine(float rate = kRate, int block = kBlock) : rate(rate), block(block)
    {
        cab.setParamVolume(1.0f);  // -10 dB
        EXPECT_TRUE(cab.initialize());
        // The engine alone: no ambience on top of the response.
        cab.setParamAir(0.0f);
        cab.prepare(rate, block, 1);
    }
    ~Engine() { cab.deinitialize(); }

    // Loads a response the way the worker does; the engine swaps at once while off.
    void load(std::vector<float> left, std::vector<float> right = {}, int32_t responseRate = 0, bool stereo = false)
    {
        cab.setResponse(std::move(left), std::move(right), responseRate == 0 ? int32_t(rate) : responseRate, stereo);
        cab.requestImpulseResponseUpdate();
        EXPECT_FALSE(cab.updateImpulseResponse());
    }
    // One internal block of constant or given input; returns the left and right outputs.
    void run(const float* inLeft, const float* inRight, std::vector<float>& outLeft, std::vector<float>& outRight)
    {
        std::vector<float> l(inLeft, inLeft + block), r(inRight, inRight + block);
        float* io[2] = {l.data(), r.data()};
        cab.process(io, io, block);
        cab.processControl();
        outLeft.insert(outLeft.end(), l.begin(), l.end());
        outRight.insert(outRight.end(), r.begin(), r.end());
    }
    void runConstant(int blocks, float value, std::vector<float>& outLeft, std::vector<float>& outRight)
    {
        std::vector<float> in(block, value);
        for (int b = 0; b < blocks; ++b)
            run(in.data(), in.data(), outLeft, outRight);
    }

    float rate;
    int block;
    TestCabinet cab;
};

const float kGain = DecibelTable::gain(-10.0f);

TEST(ConvolutionEngine, DecibelTableMatchesLevelsAndNotes)
{
    EXPECT_NEAR(DecibelTable::gain(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(DecibelTable::gain(-20.0f), 0.1f, 2e-4f);
    EXPECT_NEAR(DecibelTable::gain(6.0206f), 2.0f, 1e-3f);
    EXPECT_EQ(DecibelTable::gain(-200.0f), 0.0f);
    EXPECT_NEAR(DecibelTable::gain(500.0f), std::exp2(20.0f), 1.0f);
    EXPECT_NEAR(DecibelTable::noteFrequency(69.0f), 440.0f, 0.5f);
    EXPECT_NEAR(DecibelTable::normalised(DecibelTable::gain(-35.0f), -60.0f, -10.0f), 0.5f, 1e-3f);
}

TEST(ConvolutionEngine, AddsNoLatencyAndSumsToMonoUnlessStereo)
{
    struct Case {
        bool stereoSwitch;
        bool stereoResponse;
        float expectLeft, expectRight;  // first output sample for an impulse in the left input only
    };
    const Case cases[] = {
        {false, false, 0.5f, 0.5f},   // mono sum convolved with channel 0 on both sides
        {false, true, 0.5f, 1.0f},    // a stereo response: the mono sum through each channel
        {true, false, 1.0f, 0.0f},    // stereo switch: left and right convolved separately
        {true, true, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Engine e;
        e.cab.setParamStereo(c.stereoSwitch);
        e.load({1.0f, 0.5f, 0.25f}, {2.0f, 0.0f, 0.0f}, 0, c.stereoResponse);
        e.cab.switchOnNow(false);
        std::vector<float> inL(e.block, 0.0f), inR(e.block, 0.0f), outL, outR;
        inL[10] = 1.0f;
        e.run(inL.data(), inR.data(), outL, outR);
        SCOPED_TRACE(testing::Message() << "stereo switch " << c.stereoSwitch << " stereo response " << c.stereoResponse);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(outL[i], 0.0f);
        EXPECT_NEAR(outL[10], kGain * c.expectLeft, 1e-5f);
        EXPECT_NEAR(outL[11], kGain * c.expectLeft * 0.5f, 1e-5f);
        // With the stereo switch on, a response's channel 1 filters the right input.
        EXPECT_NEAR(outR[10], kGain * c.expectRight, 1e-5f);
    }
}

template <class T>
void writeRaw(const std::filesystem::path& path, const std::vector<T>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(T)));
}

// The engine's output, block after block of varying length, is numpy's direct convolution of
// the input with the response, sample for sample from the first one.
TEST(ConvolutionEngine, MatchesNumpyConvolutionWithoutDelay)
{
    Engine e(48000.0f, 128);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> response(3000);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] = noise(random) * std::exp(-float(i) / 700.0f);
    e.load(response);
    e.cab.switchOnNow(false);

    std::vector<float> input, output;
    const int lengths[] = {128, 37, 128, 1, 90, 128, 64};
    for (int b = 0; b < 70; ++b) {
        const int frames = lengths[b % 7];
        std::vector<float> l(frames), r(frames);
        for (int i = 0; i < frames; ++i)
            l[i] = r[i] = noise(random);
        input.insert(input.end(), l.begin(), l.end());
        float* io[2] = {l.data(), r.data()};
        e.cab.process(io, io, frames);
        e.cab.processControl();
        for (int i = 0; i < frames; ++i)
            output.push_back(l[i] / kGain);
    }
    const std::filesystem::path dir = testing::TempDir();
    const auto x = dir / "conv_x.raw", h = dir / "conv_h.raw", y = dir / "conv_y.raw";
    writeRaw(x, input);
    writeRaw(h, response);
    writeRaw(y, output);
    const std::string script = "import numpy as np, sys; "
                               "x = np.fromfile(sys.argv[1], np.float32).astype(np.float64); "
                               "h = np.fromfile(sys.argv[2], np.float32).astype(np.float64); "
                               "y = np.fromfile(sys.argv[3], np.float32).astype(np.float64); "
                               "ref = np.convolve(x, h)[:len(y)]; "
                               "print(np.max(np.abs(ref - y)) / np.max(np.abs(ref)))";
    const std::string command = std::string(VT_PYTHON) + " -c \"" + script + "\" '" + x.string() + "' '" +
                                h.string() + "' '" + y.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ASSERT_EQ(pclose(pipe), 0);
    ASSERT_TRUE(read);
    EXPECT_LT(std::stod(line), 1e-4) << line;
}

TEST(ConvolutionEngine, StereoSwitchUsesChannelOneForTheRight)
{
    Engine e;
    e.cab.setParamStereo(true);
    e.load({1.0f}, {0.25f}, 0, false);
    e.cab.switchOnNow(false);
    std::vector<float> in(e.block, 0.0f), outL, outR;
    in[3] = 1.0f;
    e.run(in.data(), in.data(), outL, outR);
    EXPECT_NEAR(outL[3], kGain, 1e-5f);
    EXPECT_NEAR(outR[3], kGain * 0.25f, 1e-5f);
}

// The sum of the impulse response is what a constant signal is multiplied by: resampling to
// the processing rate and scaling by the rate ratio keeps it.
TEST(ConvolutionEngine, ResponseAtAnotherRateIsResampledAndScaled)
{
    struct Case {
        float processingRate;
        int32_t responseRate;
    };
    const Case cases[] = {{88200.0f, 96000}, {48000.0f, 44100}, {44100.0f, 44100}};
    for (const Case& c : cases) {
        Engine e(c.processingRate, 128);
        std::vector<float> response(2000);
        for (size_t i = 0; i < response.size(); ++i)
            response[i] = 0.01f * std::exp(-float(i) / 400.0f);
        const double responseSum = std::accumulate(response.begin(), response.end(), 0.0);
        e.load(response, {}, c.responseRate);
        e.cab.switchOnNow(false);
        std::vector<float> in(e.block, 0.0f), zero(e.block, 0.0f), outL, outR;
        in[0] = 1.0f;
        e.run(in.data(), in.data(), outL, outR);
        for (int b = 0; b < 40; ++b)
            e.run(zero.data(), zero.data(), outL, outR);
        const double outputSum = std::accumulate(outL.begin(), outL.end(), 0.0) / kGain;
        SCOPED_TRACE(testing::Message() << c.responseRate << " -> " << c.processingRate);
        EXPECT_NEAR(outputSum / responseSum, 1.0, 0.01);
        if (int32_t(c.processingRate) == c.responseRate) {
            EXPECT_NEAR(outL[1] / kGain, response[1], 1e-6f);  // loaded unchanged
        }
    }
}

// A new response while audio runs: the output stays on the old one during the warm-up, then
// moves linearly to the new one over the cross-fade, never by more than the fade's step.
TEST(ConvolutionEngine, HandOverWarmsUpThenCrossFadesWithoutSteps)
{
    struct Case {
        float rate;
        int block;
        int responseLength;  // of the new response, whose sum is 0.5
    };
    const Case cases[] = {{44100.0f, 100, 1}, {48000.0f, 64, 1}, {44100.0f, 100, 300}, {96000.0f, 37, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, block " << c.block << ", length " << c.responseLength);
        Engine e(c.rate, c.block);
        e.load({1.0f});
        e.cab.switchOnNow(false);
        std::vector<float> outL, outR;
        e.runConstant(3, 1.0f, outL, outR);

        const int rampBlocks = int(std::lround(0.02 * c.rate / c.block));
        ASSERT_EQ(e.cab.rampBlocks(), std::max(1, rampBlocks));
        e.cab.setResponse(std::vector<float>(c.responseLength, 0.5f / c.responseLength), {}, int32_t(c.rate), false);
        e.cab.requestImpulseResponseUpdate();
        EXPECT_FALSE(e.cab.updateImpulseResponse());
        EXPECT_TRUE(e.cab.isHandOverPending());
        const size_t start = outL.size();
        e.runConstant(2 * rampBlocks + 4, 1.0f, outL, outR);
        EXPECT_EQ(e.cab.handOverCount(), 1u);
        EXPECT_FALSE(e.cab.isCrossFadeRunning());

        // Warm-up: the block in which the standby is found, then rampBlocks blocks.
        const size_t fadeStart = start + size_t(1 + rampBlocks) * c.block;
        const size_t fadeEnd = fadeStart + size_t(rampBlocks) * c.block;
        for (size_t i = start; i <= fadeStart; ++i)
            ASSERT_NEAR(outL[i], kGain, 1e-5f) << i;
        EXPECT_LT(outL[fadeStart + 1], kGain - 1e-6f);
        // The fade's own step; a longer response still settles in the standby during the
        // cross-fade (its input rose over the warm-up), which adds at most the warm-up's slope.
        float maxStep = 0.5f * kGain / float(rampBlocks * c.block) * 1.01f + 1e-6f;
        if (c.responseLength > 1)
            maxStep *= 2.0f;
        for (size_t i = start + 1; i < outL.size(); ++i)
            ASSERT_LE(std::fabs(outL[i] - outL[i - 1]), maxStep) << i;
        if (c.responseLength == 1) {
            for (size_t i = fadeStart; i < fadeEnd; ++i) {
                const float x = float(i - fadeStart) / float(rampBlocks * c.block);
                ASSERT_NEAR(outL[i], kGain * (1.0f - 0.5f * x), 1e-4f) << i;
            }
        }
        for (size_t i = fadeEnd; i < outL.size(); ++i)
            ASSERT_NEAR(outL[i], 0.5f * kGain, 1e-4f) << i;
        EXPECT_EQ(outL, outR);
    }
}

TEST(ConvolutionEngine, LoadingWhileOffSwapsAtOnce)
{
    Engine e;
    e.load({1.0f});
    EXPECT_FALSE(e.cab.isHandOverPending());
    e.load({0.5f});
    EXPECT_FALSE(e.cab.isHandOverPending());
    e.cab.switchOnNow(false);
    std::vector<float> outL, outR;
    e.runConstant(1, 1.0f, outL, outR);
    EXPECT_NEAR(outL.back(), 0.5f * kGain, 1e-5f);
}

// Requests during a hand-over: the worker does not load over the standby in flight; once the
// hand-over ends one more hand-over brings the newest data.
TEST(ConvolutionEngine, RequestsDuringHandOverGiveOneMoreWithNewestData)
{
    Engine e;
    e.load({1.0f});
    e.cab.switchOnNow(false);
    std::vector<float> outL, outR;
    e.runConstant(2, 1.0f, outL, outR);

    e.cab.setResponse({0.5f}, {}, int32_t(e.rate), false);
    e.cab.requestImpulseResponseUpdate();
    EXPECT_FALSE(e.cab.updateImpulseResponse());
    ASSERT_TRUE(e.cab.isHandOverPending());
    e.runConstant(2, 1.0f, outL, outR);

    for (float level : {0.4f, 0.3f, 0.25f}) {
        e.cab.setResponse({level}, {}, int32_t(e.rate), false);
        e.cab.requestImpulseResponseUpdate();
        // Without leave to wait, the worker leaves the update pending.
        e.cab.updateImpulseResponse();
        EXPECT_TRUE(e.cab.isUpdatePending());
    }
    e.runConstant(2 * e.cab.rampBlocks() + 2, 1.0f, outL, outR);
    EXPECT_EQ(e.cab.handOverCount(), 1u);
    // The hand-over is over: the next pass loads the newest response.
    while (e.cab.updateImpulseResponse()) {
    }
    EXPECT_FALSE(e.cab.isUpdatePending());
    e.runConstant(2 * e.cab.rampBlocks() + 2, 1.0f, outL, outR);
    EXPECT_EQ(e.cab.handOverCount(), 2u);
    EXPECT_NEAR(outL.back(), 0.25f * kGain, 1e-5f);
    EXPECT_FALSE(e.cab.updateImpulseResponse());
    EXPECT_EQ(e.cab.handOverCount(), 2u);
}

// Two passes that built the same data: the first loads and hands it over; the second, which
// waited for that cross-fade to end while the audio thread ran, does not hand it over again.
TEST(ConvolutionEngine, TheSameDataIsHandedOverOnlyOnce)
{
    class NestingCabinet : public TestCabinet {
    public:
        std::function<void()> duringNextBuild;

    protected:
        void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) override
        {
            TestCabinet::buildImpulseResponse(out, sampleRate, stereo);
            if (std::function<void()> nested = std::exchange(duringNextBuild, nullptr))
                nested();
        }
    };
    constexpr int kFrames = 100;
    NestingCabinet cab;
    cab.setParamVolume(1.0f);
    ASSERT_TRUE(cab.initialize());
    cab.setParamAir(0.0f);
    cab.prepare(44100.0f, kFrames, 1);
    cab.setResponse({1.0f}, {}, 44100, false);
    cab.requestImpulseResponseUpdate();
    EXPECT_FALSE(cab.updateImpulseResponse());
    cab.switchOnNow(false);
    std::vector<float> l(kFrames), r(kFrames);
    auto runBlock = [&] {
        std::fill(l.begin(), l.end(), 1.0f);
        std::fill(r.begin(), r.end(), 1.0f);
        float* io[2] = {l.data(), r.data()};
        cab.process(io, io, kFrames);
        cab.processControl();
    };
    runBlock();

    cab.setResponse({0.5f}, {}, 44100, false);
    cab.requestImpulseResponseUpdate();
    cab.setWaitAllowed(true);
    std::atomic<bool> stop{false};
    std::thread audio;
    // While the outer pass builds, another pass builds the same data and loads it; then the
    // audio thread starts and runs that hand-over while the outer pass goes on.
    cab.duringNextBuild = [&] {
        EXPECT_FALSE(cab.updateImpulseResponse());
        EXPECT_TRUE(cab.isHandOverPending());
        audio = std::thread([&] {
            while (!stop.load())
                runBlock();
        });
    };
    while (cab.updateImpulseResponse()) {
    }
    stop.store(true);
    audio.join();
    for (int b = 0; b < 4 * cab.rampBlocks() + 4; ++b)
        runBlock();
    EXPECT_EQ(cab.builds, 3);
    EXPECT_FALSE(cab.isUpdatePending());
    EXPECT_FALSE(cab.isHandOverPending());
    EXPECT_EQ(cab.handOverCount(), 1u) << "one hand-over for the new data";
    EXPECT_NEAR(l.back(), 0.5f * kGain, 1e-5f);
    cab.deinitialize();
}

// A request that arrives while the worker builds is not lost.
TEST(ConvolutionEngine, RequestDuringBuildStaysPending)
{
    class RequestingCabinet : public TestCabinet {
    protected:
        void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) override
        {
            TestCabinet::buildImpulseResponse(out, sampleRate, stereo);
            if (builds == 1)
                requestImpulseResponseUpdate();
        }
    };
    RequestingCabinet cab;
    ASSERT_TRUE(cab.initialize());
    cab.setParamAir(0.0f);
    cab.prepare(44100.0f, 64, 1);
    cab.setResponse({1.0f}, {}, 44100, false);
    cab.requestImpulseResponseUpdate();
    EXPECT_TRUE(cab.updateImpulseResponse());
    EXPECT_TRUE(cab.isUpdatePending());
    EXPECT_FALSE(cab.updateImpulseResponse());
    EXPECT_EQ(cab.builds, 2);
    cab.deinitialize();
}

// With audio stopped in the middle of a hand-over, a worker allowed to wait comes back
// (asking to be called again) instead of waiting for ever.
TEST(ConvolutionEngine, WorkerWaitEndsWhenAudioStops)
{
    Engine e;
    e.load({1.0f});
    e.cab.switchOnNow(false);
    e.cab.setResponse({0.5f}, {}, int32_t(e.rate), false);
    e.cab.requestImpulseResponseUpdate();
    EXPECT_FALSE(e.cab.updateImpulseResponse());
    ASSERT_TRUE(e.cab.isHandOverPending());

    e.cab.setResponse({0.25f}, {}, int32_t(e.rate), false);
    e.cab.requestImpulseResponseUpdate();
    e.cab.setWaitAllowed(true);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(e.cab.updateImpulseResponse());
    EXPECT_GE(std::chrono::steady_clock::now() - before, OVN::DSP::ConvolutionBase::kHandOverWaitLimit);
    EXPECT_TRUE(e.cab.isUpdatePending());

    // Cancel (the unit leaves the rack): the next pass loads without waiting.
    e.cab.cancelImpulseResponseHandOver();
    EXPECT_FALSE(e.cab.isHandOverPending());
    EXPECT_TRUE(e.cab.updateImpulseResponse() || !e.cab.isUpdatePending());
}

TEST(ConvolutionEngine, VolumeLearning)
{
    Engine e;
    e.load({1.0f});
    // Switched off: learning does not start.
    e.cab.learnVolume(true);
    EXPECT_FALSE(e.cab.isLearningVolume());

    e.cab.switchOnNow(false);
    e.cab.setParamVolume(0.5f);
    std::vector<float> outL, outR;
    e.runConstant(1, 0.0f, outL, outR);
    e.cab.learnVolume(true);
    EXPECT_TRUE(e.cab.isLearningVolume());
    EXPECT_EQ(e.cab.getVolume(), 1.0f);
    // Ignored while learning.
    e.cab.setParamVolume(0.2f);
    EXPECT_EQ(e.cab.getVolume(), 1.0f);
    // A loud signal: the learned gain brings it to -6 dBFS.
    e.runConstant(3, 4.0f, outL, outR);
    EXPECT_NEAR(e.cab.learnGain(), 0.5011872f / 4.0f, 1e-4f);
    e.cab.learnVolume(false);
    EXPECT_FALSE(e.cab.isLearningVolume());
    const float expected = DecibelTable::normalised(0.5011872f / 4.0f, -60.0f, -10.0f);
    EXPECT_NEAR(e.cab.getVolume(), expected, 1e-4f);
    // A committed level reaches the output through the volume ramp.
    e.runConstant(e.cab.rampBlocks() + 2, 1.0f, outL, outR);
    EXPECT_NEAR(outL.back(), DecibelTable::gain(DecibelTable::level(expected, -60.0f, -10.0f)), 1e-3f);
    EXPECT_NEAR(e.cab.volumeGain(), 0.5011872f / 4.0f, 2e-3f);

    // Far too loud: the gain would fall below the range and becomes 0.1.
    e.cab.learnVolume(true);
    e.runConstant(1, 1000.0f, outL, outR);
    EXPECT_FLOAT_EQ(e.cab.learnGain(), 0.1f);
    // The window runs out by itself.
    e.runConstant(int(5 * e.rate / e.block) + 2, 0.0f, outL, outR);
    EXPECT_FALSE(e.cab.isLearningVolume());
}

TEST(ConvolutionEngine, RampsContinueAcrossOddBlocksAndPeaksReset)
{
    Engine e(44100.0f, 128);
    e.load({1.0f});
    e.cab.switchOnNow(false);
    std::vector<float> outL, outR;
    std::vector<float> in(128, 1.0f);
    // Volume ramp over blocks of 37 and 91 frames, control pass after each.
    e.cab.setParamVolume(0.0f);
    for (int b = 0; b < 12; ++b) {
        const int frames = b % 2 == 0 ? 37 : 91;
        std::vector<float> l(in.begin(), in.begin() + frames), r = l;
        float* io[2] = {l.data(), r.data()};
        e.cab.process(io, io, frames);
        if (b % 2 == 1)
            e.cab.processControl();
        outL.insert(outL.end(), l.begin(), l.end());
    }
    const float step = (DecibelTable::gain(-60.0f) - kGain) / (e.cab.rampBlocks() * 128.0f);
    for (size_t i = 1; i < outL.size(); ++i)
        ASSERT_LE(std::fabs(outL[i] - outL[i - 1]), std::fabs(step) * 1.01f + 1e-7f) << i;

    float left = 0, right = 0;
    e.cab.getPeaks(left, right);
    EXPECT_GT(left, 0.0f);
    e.cab.getPeaks(left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
    e.runConstant(1, 1.0f, outL, outR);
    e.cab.reset();
    e.cab.getPeaks(left, right);
    EXPECT_EQ(left, 0.0f);
}

} // namespace
