// The rack's output stage: master-volume ramp, the two audio passes over the host span and the
// limiter switch, with a recording stand-in for the limiter.

#include "engine/comp/AudioSystemData.h"
#include "engine/comp/SignalRecord.h"
#include "engine/inout/DynamicsFactory.h"
#include "engine/inout/InOutProcessor.h"
#include "engine/inout/InputGate.h"
#include "engine/inout/OutputLimiter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>

using OVN::DSP::EffectBase;
using OVN::VLTR::AUDIO::DynamicsFactory;
using OVN::VLTR::AUDIO::InOutProcessor;
using OVN::VLTR::COMP::AudioSystemData;
using OVN::VLTR::COMP::SignalRecord;

namespace {

constexpr int32_t kBlock = SignalRecord::kBlockFrames;

// Records what the output stage asks of its limiter; its process halves the signal so that
// a test sees whether the step ran.
class RecordingLimiter : public OVN::DSP::OutputLimiter {
public:
    void setParamLimit(float v) override { limit = v; }
    void setParamHold(float v) override { hold = v; }
    void setParamRelease(float v) override { releaseSetting = v; }
    void process(float* left, float* right, int32_t n) noexcept override
    {
        ++processCalls;
        for (int32_t i = 0; i < n; ++i) {
            left[i] *= 0.5f;
            right[i] *= 0.5f;
        }
    }
    void control() noexcept override { ++controls; }
    float limitGain() const override { return 1.0f; }
    void fadeOutDone() { endFadeOut(); }

    float limit = -1.0f, hold = -1.0f, releaseSetting = -1.0f;
    int resets = 0, switchOns = 0, switchOffs = 0, processCalls = 0, controls = 0, preparedChannels = 0;
    bool lastOnFade = true, lastOffFade = true;

protected:
    bool init() override { return true; }
    void release() override {}
    void prepareEffect(float, int32_t, int32_t channels) override { preparedChannels = channels; }
    void resetEffect() override { ++resets; }
    void switchOn(bool fade) override
    {
        ++switchOns;
        lastOnFade = fade;
    }
    void switchOffEffect(bool fade) override
    {
        ++switchOffs;
        lastOffFade = fade;
    }
};

class RecordingFactory : public DynamicsFactory {
public:
    std::unique_ptr<OVN::DSP::OutputLimiter> newOutputLimiter() override { return std::make_unique<RecordingLimiter>(); }
    std::unique_ptr<OVN::DSP::InputGate> newInputGate() override { return nullptr; }
};

// The rack's three buses, one internal block per channel.
struct Buses {
    alignas(16) std::array<std::array<float, kBlock>, 2> main{};
    alignas(16) std::array<std::array<float, kBlock>, 2> mix{};
    alignas(16) std::array<std::array<float, kBlock>, 2> side{};
    SignalRecord mainRecord{{main[0].data(), main[1].data()}};
    SignalRecord mixRecord{{mix[0].data(), mix[1].data()}};
    SignalRecord sideRecord{{side[0].data(), side[1].data()}};
};

class InOutProcessorTest : public testing::Test {
protected:
    void SetUp() override
    {
        DynamicsFactory::install(&factory);
        processor = std::make_unique<InOutProcessor>();
        processor->initialize();
        processor->prepare(88200.0f, kBlock, 1);
        processor->setChannelSets(buses.mainRecord, buses.mixRecord, buses.sideRecord);
    }
    void TearDown() override { DynamicsFactory::install(nullptr); }

    RecordingLimiter& limiter() { return *static_cast<RecordingLimiter*>(processor->limiter()); }
    // Runs control passes until a master-volume change has fully arrived.
    void settle()
    {
        for (int i = 0; i <= processor->rampLength() + 1; ++i)
            processor->control();
    }

    RecordingFactory factory;
    Buses buses;
    std::unique_ptr<InOutProcessor> processor;
};

TEST_F(InOutProcessorTest, InitialisesAndPreparesTheLimiter)
{
    EXPECT_FLOAT_EQ(limiter().limit, 0.49999f);
    EXPECT_FLOAT_EQ(limiter().hold, 0.0f);
    EXPECT_FLOAT_EQ(limiter().releaseSetting, 0.5f);
    EXPECT_EQ(limiter().preparedChannels, 1);
    EXPECT_TRUE(processor->isLimiterOn());
}

TEST_F(InOutProcessorTest, MasterGainCurve)
{
    EXPECT_EQ(InOutProcessor::masterGain(0.0f) < 1e-5f, true);
    EXPECT_NEAR(InOutProcessor::masterGain(0.865368f), 1.0f, 2e-4f);
    EXPECT_NEAR(20.0f * std::log10(InOutProcessor::masterGain(1.0f)), 6.0f, 0.02f);
    // Out-of-range values are clamped.
    EXPECT_EQ(InOutProcessor::masterGain(-3.0f), InOutProcessor::masterGain(0.0f));
    EXPECT_EQ(InOutProcessor::masterGain(7.0f), InOutProcessor::masterGain(1.0f));
}

// At 88200 Hz and 128 frames the master volume moves linearly over 14 blocks (20 ms) and then
// stays exactly at its gain.
TEST_F(InOutProcessorTest, MasterVolumeRampTakesFourteenBlocks)
{
    ASSERT_EQ(processor->rampLength(), 14);
    processor->setLimiterOnOff(false); // the stand-in limiter would halve the output
    settle(); // the change that init leaves pending: the stage starts silent
    ASSERT_EQ(processor->masterGainLanes()[0], 0.0f);
    processor->setMasterAmp(1.0f);
    const float target = InOutProcessor::masterGain(1.0f);
    processor->control();

    alignas(16) std::array<float, kBlock> one{};
    one.fill(1.0f);
    alignas(16) std::array<std::array<float, kBlock>, 2> out{};
    float* inputs[2] = {one.data(), one.data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    AudioSystemData span;
    span.inputs = inputs;
    span.inputCount = 2;
    span.outputs = outputs;
    span.outputCount = 2;
    span.spanLength = kBlock;

    int rampingBlocks = 0;
    float previous = 0.0f;
    for (int block = 0; block < 20; ++block) {
        processor->readInput(span, kBlock);
        processor->writeOutput(span, kBlock);
        processor->control();
        bool ramping = false;
        for (int32_t i = 0; i < kBlock; ++i) {
            // Frame k of the ramp has the gain target * k / (14 * 128).
            const int frame = block * kBlock + i;
            const float expected = frame < 14 * kBlock ? target * frame / (14.0f * kBlock) : target;
            ASSERT_NEAR(out[0][i], expected, 2e-5f) << "block " << block << " frame " << i;
            ASSERT_EQ(out[0][i], out[1][i]);
            ASSERT_GE(out[0][i], previous);
            previous = out[0][i];
            ramping = ramping || out[0][i] != target;
        }
        rampingBlocks += ramping ? 1 : 0;
    }
    EXPECT_EQ(rampingBlocks, 14);
    EXPECT_EQ(processor->masterGainSteps()[0], 0.0f);
    EXPECT_EQ(processor->currentGain(), target);
}

TEST_F(InOutProcessorTest, TinyMasterVolumeChangeJumpsAtOnce)
{
    processor->setMasterAmp(0.5f);
    settle();
    const float gain = processor->masterGainLanes()[3];
    // A per-sample step whose square is below 1e-15 is no ramp.
    processor->setMasterAmp(0.5f + 1e-6f);
    processor->control();
    EXPECT_EQ(processor->masterGainSteps()[0], 0.0f);
    EXPECT_EQ(processor->rampBlocksLeft(), 0);
    EXPECT_NEAR(processor->masterGainLanes()[0], gain, 1e-5f);
    // A larger one ramps for the ramp length.
    processor->setMasterAmp(0.7f);
    processor->control();
    EXPECT_NE(processor->masterGainSteps()[0], 0.0f);
    EXPECT_EQ(processor->rampBlocksLeft(), 14);
}

// n not a multiple of four: the last group is computed whole, and the lanes step back so that
// the next block continues with the gain of frame n.
TEST_F(InOutProcessorTest, ShortBlockContinuesWhereItEnded)
{
    settle();
    processor->setMasterAmp(1.0f);
    processor->control();
    const float start = processor->masterGainLanes()[0];
    const float perFrame = processor->masterGainSteps()[0] / 4.0f;
    for (auto& channel : buses.main)
        channel.fill(1.0f);
    AudioSystemData span; // no outputs: only the buses are touched
    processor->writeOutput(span, 37);
    EXPECT_NEAR(buses.main[0][39], start + 39 * perFrame, 1e-6f);
    EXPECT_EQ(buses.main[0][40], 1.0f);
    EXPECT_NEAR(processor->masterGainLanes()[0], start + 37 * perFrame, 1e-6f);
    EXPECT_NEAR(processor->masterGainLanes()[3], start + 40 * perFrame, 1e-6f);
    EXPECT_NEAR(processor->currentGain(), start + 37 * perFrame, 1e-6f);
}

// The host span as the two audio passes meet it. Inputs carry 0.5 on channel 0 and -0.25 on
// channel 1; side-chain channels 0.125 and -0.0625. The master gain is settled at 1.0.
struct SpanCase {
    const char* label;
    int32_t inputs;
    bool secondInputNull;
    int32_t sideChains;
    int32_t outputs;
    bool secondOutputNull;
    int32_t n;
    float mainLeft, mainRight, sideLeft, sideRight;
    float peak0, peak1;
    bool secondOutputWritten;
};

const SpanCase kSpanCases[] = {
    {"stereo", 2, false, 2, 2, false, 128, 0.5f, -0.25f, 0.125f, -0.0625f, 0.5f, 0.25f, true},
    {"n = 37", 2, false, 2, 2, false, 37, 0.5f, -0.25f, 0.125f, -0.0625f, 0.5f, 0.25f, true},
    {"mono input feeds both sides", 1, false, 1, 2, false, 128, 0.5f, 0.5f, 0.125f, 0.125f, 0.5f, 0.5f, true},
    {"no input is silence", 0, false, 0, 2, false, 64, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},
    {"null second input is silence", 2, true, 2, 2, false, 128, 0.5f, 0.0f, 0.125f, -0.0625f, 0.5f, 0.0f, true},
    {"one output channel", 2, false, 2, 1, false, 37, 0.5f, -0.25f, 0.125f, -0.0625f, 0.5f, 0.5f, false},
    {"null second output", 2, false, 2, 2, true, 128, 0.5f, -0.25f, 0.125f, -0.0625f, 0.5f, 0.0f, false},
};

TEST_F(InOutProcessorTest, SpanEdgeCases)
{
    processor->setLimiterOnOff(false);
    processor->setMasterAmp(0.865368f);
    settle();
    const float gain = processor->masterGainLanes()[0];
    ASSERT_NEAR(gain, 1.0f, 2e-4f);

    for (const SpanCase& c : kSpanCases) {
        SCOPED_TRACE(c.label);
        constexpr int32_t kOffset = 32; // the span starts inside the host block
        constexpr int32_t kHost = kOffset + kBlock;
        std::array<std::array<float, kHost>, 2> in{}, sideIn{}, out{};
        in[0].fill(0.5f);
        in[1].fill(-0.25f);
        sideIn[0].fill(0.125f);
        sideIn[1].fill(-0.0625f);
        for (auto& channel : out)
            channel.fill(9.0f); // marks frames nobody wrote
        for (auto& channel : buses.mix)
            channel.fill(7.0f); // cleared by readInput
        float* inputs[2] = {in[0].data(), c.secondInputNull ? nullptr : in[1].data()};
        float* sides[2] = {sideIn[0].data(), sideIn[1].data()};
        float* outputs[2] = {out[0].data(), c.secondOutputNull ? nullptr : out[1].data()};
        AudioSystemData span;
        span.inputs = c.inputs > 0 ? inputs : nullptr;
        span.inputCount = c.inputs;
        span.sideChain = c.sideChains > 0 ? sides : nullptr;
        span.sideChainCount = c.sideChains;
        span.outputs = outputs;
        span.outputCount = c.outputs;
        span.spanOffset = kOffset;
        span.spanLength = c.n;

        processor->readInput(span, c.n);
        EXPECT_EQ(buses.main[0][c.n - 1], c.mainLeft);
        EXPECT_EQ(buses.main[1][c.n - 1], c.mainRight);
        EXPECT_EQ(buses.side[0][0], c.sideLeft);
        EXPECT_EQ(buses.side[1][c.n - 1], c.sideRight);
        EXPECT_EQ(buses.mix[0][c.n - 1], 0.0f);
        EXPECT_EQ(buses.mix[1][0], 0.0f);

        // The mix bus is added before the master gain.
        buses.mix[0][0] = 0.25f;
        const InOutProcessor::Peaks peaks = processor->writeOutput(span, c.n);
        EXPECT_NEAR(out[0][kOffset], (c.mainLeft + 0.25f) * gain, 1e-6f);
        EXPECT_NEAR(out[0][kOffset + c.n - 1], c.mainLeft * gain, 1e-6f);
        EXPECT_EQ(out[0][kOffset - 1], 9.0f);
        if (kOffset + c.n < kHost) {
            EXPECT_EQ(out[0][kOffset + c.n], 9.0f);
        }
        if (c.secondOutputWritten) {
            EXPECT_NEAR(out[1][kOffset + c.n - 1], c.mainRight * gain, 1e-6f);
        } else if (!c.secondOutputNull) {
            EXPECT_EQ(out[1][kOffset], 9.0f);
        }
        const float mixPeak = (c.mainLeft + 0.25f) * gain;
        EXPECT_NEAR(peaks.first, std::max(c.peak0 * gain, std::fabs(mixPeak)), 1e-6f);
        const float secondPeak = c.outputs == 1 ? std::max(c.peak1 * gain, std::fabs(mixPeak)) : c.peak1 * gain;
        EXPECT_NEAR(peaks.second, secondPeak, 1e-6f);
        EXPECT_NEAR(processor->masterGainLanes()[0], gain, 1e-6f);
    }
}

TEST_F(InOutProcessorTest, WritesNothingWithoutBuses)
{
    InOutProcessor unbound;
    alignas(16) std::array<float, kBlock> out{};
    out.fill(3.0f);
    float* outputs[1] = {out.data()};
    AudioSystemData span;
    span.outputs = outputs;
    span.outputCount = 1;
    unbound.readInput(span, kBlock);
    const InOutProcessor::Peaks peaks = unbound.writeOutput(span, kBlock);
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(peaks.first, 0.0f);
}

// The limiter switch is a request that the control pass carries out.
TEST_F(InOutProcessorTest, LimiterSwitchRequests)
{
    RecordingLimiter& l = limiter();
    ASSERT_FALSE(l.isRunning());
    // Loading the default ("L" off) while the limiter is off changes nothing.
    processor->setLimiterOnOff(false);
    processor->control();
    EXPECT_EQ(l.switchOffs, 1); // the one from initialisation
    EXPECT_FALSE(processor->isLimiterOn());

    // On twice: one reset, one switch-on without fade, applied by the control pass only.
    const int resets = l.resets;
    processor->setLimiterOnOff(true);
    processor->setLimiterOnOff(true);
    EXPECT_FALSE(l.isRunning());
    processor->control();
    EXPECT_EQ(l.resets, resets + 1);
    EXPECT_EQ(l.switchOns, 1);
    EXPECT_FALSE(l.lastOnFade);
    EXPECT_EQ(l.switchState(), EffectBase::kOn);

    // Off: switched off without fade.
    processor->setLimiterOnOff(false);
    processor->control();
    EXPECT_EQ(l.switchState(), EffectBase::kOff);
    EXPECT_FALSE(l.lastOffFade);
    const int offs = l.switchOffs;
    processor->setLimiterOnOff(false);
    processor->control();
    EXPECT_EQ(l.switchOffs, offs);

    // On while the limiter is still fading out (the unit was switched off with fade): nothing.
    l.switchOnNow(false);
    l.switchOff(true);
    ASSERT_EQ(l.switchState(), EffectBase::kSwitchingOff);
    const int resetsBefore = l.resets;
    processor->setLimiterOnOff(true);
    processor->control();
    EXPECT_EQ(l.resets, resetsBefore);
    EXPECT_EQ(l.switchState(), EffectBase::kSwitchingOff);
    l.fadeOutDone();

    // Off and on again before the control pass: the limiter ends on, freshly reset.
    l.switchOnNow(false);
    const int resetsRunning = l.resets;
    processor->setLimiterOnOff(false);
    processor->setLimiterOnOff(true);
    processor->control();
    EXPECT_EQ(l.resets, resetsRunning + 1);
    EXPECT_EQ(l.switchState(), EffectBase::kOn);
}

TEST_F(InOutProcessorTest, OutputRunsTheLimiterOnlyWhileItsSwitchIsOn)
{
    AudioSystemData span;
    processor->writeOutput(span, kBlock);
    EXPECT_EQ(limiter().processCalls, 1); // on after initialisation
    processor->setLimiterOnOff(false);
    processor->writeOutput(span, kBlock);
    processor->writeOutput(span, 0);
    EXPECT_EQ(limiter().processCalls, 1);
    processor->setLimiterOnOff(true);
    processor->writeOutput(span, 0); // nothing to limit
    processor->writeOutput(span, 5);
    EXPECT_EQ(limiter().processCalls, 2);
    EXPECT_EQ(limiter().controls, 0);
    processor->control();
    EXPECT_EQ(limiter().controls, 1);
}

TEST(InOutProcessorWithoutDynamics, RunsWithoutALimiter)
{
    DynamicsFactory::install(nullptr);
    Buses buses;
    InOutProcessor processor;
    processor.initialize();
    processor.prepare(48000.0f, kBlock, 1);
    processor.setChannelSets(buses.mainRecord, buses.mixRecord, buses.sideRecord);
    EXPECT_EQ(processor.limiter(), nullptr);
    processor.setMasterAmp(0.865368f);
    for (int i = 0; i < 20; ++i)
        processor.control();
    buses.main[0].fill(0.5f);
    buses.main[1].fill(0.5f);
    alignas(16) std::array<float, kBlock> out{};
    float* outputs[1] = {out.data()};
    AudioSystemData span;
    span.outputs = outputs;
    span.outputCount = 1;
    const InOutProcessor::Peaks peaks = processor.writeOutput(span, kBlock);
    EXPECT_NEAR(peaks.first, 0.5f, 1e-4f);
    EXPECT_EQ(peaks.second, peaks.first);
    processor.setLimiterOnOff(false);
    processor.control();
}

} // namespace
