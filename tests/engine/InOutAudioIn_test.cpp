// The rack's input stage: channel matrix, input gain, gate cross-fade, remote-panel channel
// states and input peaks, with stand-ins for the gate and the remote panel.

#include "engine/comp/SignalRecord.h"
#include "engine/inout/AudioInAudioData.h"
#include "engine/inout/DynamicsFactory.h"
#include "engine/inout/InputGate.h"
#include "engine/inout/OutputLimiter.h"
#include "engine/inout/RemotePanelState.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <memory>
#include <utility>

using OVN::VLTR::AUDIO::DynamicsFactory;
using OVN::VLTR::COMP::AudioInAudioData;
using OVN::VLTR::COMP::RemotePanelState;

namespace {

constexpr int32_t kBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;

// A gate that is fully closed: the output is the input's share (1 - share).
class ClosedGate : public OVN::DSP::InputGate {
public:
    void setThreshold(float t) override { threshold = t; }
    float getThreshold() const override { return threshold; }
    void learnThreshold() override { ++learnRequests; }
    bool isLearning() const override { return learning; }
    bool takeLearnedThreshold() override { return std::exchange(learned, false); }
    void setParamRelease(float v) override { releaseSetting = v; }
    void setParamHissFilter(float v) override { hissSetting = v; }
    float getGain() const override { return 0.25f; }
    void process(float* left, float* right, int32_t n, float shareStart, float shareStep) noexcept override
    {
        ++processCalls;
        for (int32_t i = 0; i < n; ++i) {
            const float share = shareStart + shareStep * static_cast<float>(i);
            left[i] *= 1.0f - share;
            right[i] *= 1.0f - share;
        }
    }
    void control() noexcept override { ++controls; }

    float threshold = 0.0f, releaseSetting = -1.0f, hissSetting = -1.0f;
    bool learning = false, learned = false;
    int learnRequests = 0, processCalls = 0, controls = 0;

protected:
    bool init() override { return true; }
    void release() override {}
    void prepareEffect(float, int32_t, int32_t) override {}
    void resetEffect() override {}
    void switchOn(bool) override {}
    void switchOffEffect(bool) override {}
};

class GateFactory : public DynamicsFactory {
public:
    std::unique_ptr<OVN::DSP::OutputLimiter> newOutputLimiter() override { return nullptr; }
    std::unique_ptr<OVN::DSP::InputGate> newInputGate() override { return std::make_unique<ClosedGate>(); }
};

struct FakePanel : RemotePanelState {
    bool controllerActive() const override { return active; }
    bool channelUnconfirmed() const override { return unconfirmed; }
    void setChannelUnconfirmed(bool on) override { unconfirmed = on; }
    bool controllerOnLeftInput() const override { return onLeft; }
    void setControllerOnLeftInput(bool on) override { onLeft = on; }
    bool getDetectLeft() const override { return detectLeft; }
    bool getDetectRight() const override { return detectRight; }

    bool active = false, unconfirmed = false, onLeft = false, detectLeft = false, detectRight = false;
};

class AudioInTest : public testing::Test {
protected:
    void SetUp() override
    {
        DynamicsFactory::install(&factory);
        data = std::make_unique<AudioInAudioData>();
        DynamicsFactory::install(nullptr);
        data->initialize();
        data->prepare(88200.0f, kBlock, 1);
        data->switchOnNow(false);
        data->setRemotePanel(&panel);
        data->setAmp(0.5f);
    }

    ClosedGate& gate() { return *static_cast<ClosedGate*>(data->gate()); }
    void settle()
    {
        for (int i = 0; i < 16; ++i)
            data->control();
    }
    // One block of the constant pair (0.5, -0.25); the first output frame.
    std::pair<float, float> runBlock()
    {
        left.fill(0.5f);
        right.fill(-0.25f);
        data->process(left.data(), right.data(), kBlock);
        return {left[0], right[0]};
    }

    GateFactory factory;
    FakePanel panel;
    std::unique_ptr<AudioInAudioData> data;
    alignas(16) std::array<float, kBlock> left{};
    alignas(16) std::array<float, kBlock> right{};
};

struct RoutingCase {
    const char* label;
    bool panelLinked, controllerActive, leftOn, rightOn;
    float outLeft, outRight;
};

const RoutingCase kRoutingCases[] = {
    {"stereo", true, false, true, true, 0.5f, -0.25f},
    {"left on both sides", true, false, true, false, 0.5f, 0.5f},
    {"right on both sides", true, false, false, true, -0.25f, -0.25f},
    {"neither is silence", true, false, false, false, 0.0f, 0.0f},
    {"controller active is stereo", true, true, false, false, 0.5f, -0.25f},
    {"no remote panel is silence", false, false, true, true, 0.0f, 0.0f},
};

TEST_F(AudioInTest, ChannelSelection)
{
    for (const RoutingCase& c : kRoutingCases) {
        SCOPED_TRACE(c.label);
        data->setRemotePanel(c.panelLinked ? &panel : nullptr);
        panel.active = c.controllerActive;
        data->setLeftChannelOn(c.leftOn);
        data->setRightChannelOn(c.rightOn);
        settle();
        const auto [l, r] = runBlock();
        EXPECT_NEAR(l, c.outLeft, 1e-4f);
        EXPECT_NEAR(r, c.outRight, 1e-4f);
        EXPECT_NEAR(left[kBlock - 1], c.outLeft, 1e-4f);
    }
}

TEST_F(AudioInTest, InputGainSpansFortyDecibels)
{
    data->setLeftChannelOn(true);
    data->setRightChannelOn(true);
    for (auto [value, gain] : {std::pair{0.0f, 0.1f}, {0.5f, 1.0f}, {1.0f, 10.0f}, {-1.0f, 0.1f}, {2.0f, 10.0f}}) {
        data->setAmp(value);
        EXPECT_NEAR(data->inputGain(), gain, gain * 2e-4f) << value;
        EXPECT_EQ(data->getAmp(), std::clamp(value, 0.0f, 1.0f));
        settle();
        EXPECT_NEAR(runBlock().first, 0.5f * gain, gain * 2e-4f);
    }
}

// A channel change moves the matrix over 20 ms (14 blocks at 88200 Hz and 128 frames); the
// matrix state runs changed, started, running, finished, idle.
TEST_F(AudioInTest, MatrixRampAndStates)
{
    settle();
    data->setLeftChannelOn(true);
    data->setRightChannelOn(true);
    EXPECT_EQ(data->matrixState(), AudioInAudioData::kChanged);
    data->control();
    EXPECT_EQ(data->matrixState(), AudioInAudioData::kStarted);
    int blocks = 0;
    float previous = -1.0f;
    while (data->matrixState() != AudioInAudioData::kFinished && blocks < 100) {
        const float l = runBlock().first;
        EXPECT_GT(l, previous);
        previous = l;
        data->control();
        if (blocks == 0) {
            EXPECT_EQ(data->matrixState(), AudioInAudioData::kRunning);
        }
        ++blocks;
    }
    EXPECT_EQ(blocks, 14);
    EXPECT_NEAR(previous, 0.5f * 13.0f / 14.0f + 0.5f / (14.0f * kBlock), 1e-4f);
    EXPECT_EQ(runBlock().first, 0.5f * data->inputGain());
    data->control();
    EXPECT_EQ(data->matrixState(), AudioInAudioData::kIdle);
}

// "Gate On/Off" off fades the gated signal out over 20 ms and then stops the gate; on starts
// it at once and fades in.
TEST_F(AudioInTest, GateCrossFade)
{
    data->setLeftChannelOn(true);
    data->setRightChannelOn(true);
    data->setGate(true);
    settle();
    EXPECT_TRUE(data->isGateActive());
    EXPECT_EQ(runBlock().first, 0.0f); // fully gated
    EXPECT_EQ(data->displayGateLamp(), 0.25f);

    data->setGate(false);
    EXPECT_EQ(data->displayGateLamp(), 0.0f);
    data->control();
    int fadeBlocks = 0;
    while (data->isGateActive() && fadeBlocks < 100) {
        runBlock();
        data->control();
        ++fadeBlocks;
    }
    EXPECT_EQ(fadeBlocks, 14);
    const int calls = gate().processCalls;
    EXPECT_NEAR(runBlock().first, 0.5f, 1e-6f);
    EXPECT_EQ(gate().processCalls, calls);

    data->setGate(true);
    data->control();
    EXPECT_TRUE(data->isGateActive());
    const float first = runBlock().first;
    EXPECT_NEAR(first, 0.5f, 1e-3f); // the fade-in has just begun
    EXPECT_LT(left[kBlock - 1], first);
    EXPECT_EQ(gate().processCalls, calls + 1);
}

TEST_F(AudioInTest, ThresholdAndLearningGoThroughTheGate)
{
    EXPECT_EQ(gate().releaseSetting, 0.5f);
    EXPECT_EQ(gate().hissSetting, 0.5f);
    data->setThreshold(0.2f);
    EXPECT_EQ(gate().threshold, 0.2f);
    EXPECT_EQ(data->getThreshold(), 0.2f);
    data->learnThreshold(false);
    EXPECT_EQ(gate().learnRequests, 0);
    data->learnThreshold(true);
    EXPECT_EQ(gate().learnRequests, 1);
    gate().learning = true;
    EXPECT_TRUE(data->getLearnButtonState());
    // A learned threshold is taken once.
    gate().threshold = 0.4f;
    EXPECT_EQ(data->getThreshold(), 0.2f);
    gate().learned = true;
    EXPECT_EQ(data->getThreshold(), 0.4f);
    EXPECT_FALSE(gate().learned);
}

struct PanelCase {
    bool unconfirmed, onLeft, detectLeft, detectRight;
    bool left, right;
};

// With the controller active the effective channel states come from the remote panel.
TEST_F(AudioInTest, ControllerDecidesTheChannelStates)
{
    const PanelCase cases[] = {
        {false, false, true, false, true, false}, {false, true, false, true, false, true},
        {true, false, true, true, false, false},  {false, false, false, false, false, false},
    };
    panel.active = true;
    for (const PanelCase& c : cases) {
        panel.unconfirmed = c.unconfirmed;
        panel.onLeft = c.onLeft;
        panel.detectLeft = c.detectLeft;
        panel.detectRight = c.detectRight;
        EXPECT_EQ(data->isLeftChannelOn(), c.left);
        EXPECT_EQ(data->isRightChannelOn(), c.right);
    }
    // Choosing a channel confirms the controller on the other input.
    panel.unconfirmed = true;
    data->setRightChannelOn(true);
    EXPECT_TRUE(panel.onLeft);
    EXPECT_FALSE(panel.unconfirmed);
    panel.unconfirmed = true;
    data->setLeftChannelOn(true);
    EXPECT_FALSE(panel.onLeft);
    EXPECT_FALSE(panel.unconfirmed);

    panel.active = false;
    data->setLeftChannelOn(false);
    EXPECT_FALSE(data->isLeftChannelOn());
    EXPECT_TRUE(data->isRightChannelOn());
    data->setRemotePanel(nullptr);
    EXPECT_FALSE(data->isRightChannelOn());
}

TEST_F(AudioInTest, PeaksAreReadAndCleared)
{
    data->setLeftChannelOn(true);
    data->setRightChannelOn(true);
    settle();
    runBlock();
    EXPECT_NEAR(data->peakLeft(false), 0.5f, 1e-4f);
    EXPECT_NEAR(data->peakLeft(true), 0.5f, 1e-4f);
    EXPECT_EQ(data->peakLeft(false), 0.0f);
    EXPECT_NEAR(data->peakRight(true), 0.25f, 1e-4f);
    EXPECT_EQ(data->peakRight(true), 0.0f);
}

} // namespace
