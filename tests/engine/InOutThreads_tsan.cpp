// The input and output stages between a user-interface thread that applies parameter
// changes and an audio thread that runs the blocks: the setters hand everything over through
// atomics and requests, and the limiter is only ever touched by the audio thread. Run under
// ThreadSanitizer.

#include "engine/comp/AudioSystemData.h"
#include "engine/comp/SignalRecord.h"
#include "engine/inout/AudioInAudioData.h"
#include "engine/inout/DynamicsFactory.h"
#include "engine/inout/InOutProcessor.h"
#include "engine/inout/InputGate.h"
#include "engine/inout/OutputLimiter.h"
#include "engine/inout/RemotePanelState.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

using OVN::DSP::EffectBase;
using OVN::VLTR::AUDIO::DynamicsFactory;
using OVN::VLTR::AUDIO::InOutProcessor;
using OVN::VLTR::COMP::AudioInAudioData;
using OVN::VLTR::COMP::AudioSystemData;
using OVN::VLTR::COMP::SignalRecord;

namespace {

constexpr int32_t kBlock = SignalRecord::kBlockFrames;
constexpr int kChanges = 3000;

// A limiter with plain fields that its switch and reset write and its process reads, as a
// real limiter's ramps and gains: any switch from a second thread is a race the sanitizer
// reports.
class PlainLimiter : public OVN::DSP::OutputLimiter {
public:
    void setParamLimit(float) override {}
    void setParamHold(float) override {}
    void setParamRelease(float) override {}
    void process(float* left, float* right, int32_t n) noexcept override
    {
        for (int32_t i = 0; i < n; ++i) {
            left[i] *= gain * mix + (1.0f - mix);
            right[i] *= gain * mix + (1.0f - mix);
        }
        gain *= 0.999f;
    }
    void control() noexcept override { ++controls; }
    float limitGain() const override { return 1.0f; }

    float gain = 1.0f;
    float mix = 0.0f;
    int controls = 0;

protected:
    bool init() override { return true; }
    void release() override {}
    void prepareEffect(float, int32_t, int32_t) override {}
    void resetEffect() override { gain = 1.0f; }
    void switchOn(bool) override { mix = 1.0f; }
    void switchOffEffect(bool) override { mix = 0.0f; }
};

class PlainFactory : public DynamicsFactory {
public:
    std::unique_ptr<OVN::DSP::OutputLimiter> newOutputLimiter() override { return std::make_unique<PlainLimiter>(); }
    std::unique_ptr<OVN::DSP::InputGate> newInputGate() override { return nullptr; }
};

struct StereoPanel : OVN::VLTR::COMP::RemotePanelState {
    bool controllerActive() const override { return false; }
    bool channelUnconfirmed() const override { return false; }
    void setChannelUnconfirmed(bool) override {}
    bool controllerOnLeftInput() const override { return false; }
    void setControllerOnLeftInput(bool) override {}
    bool getDetectLeft() const override { return false; }
    bool getDetectRight() const override { return false; }
};

// Each change waits for the next audio block, so that changes and blocks interleave.
void awaitBlock(const std::atomic<int>& blocks)
{
    const int seen = blocks.load(std::memory_order_relaxed);
    while (blocks.load(std::memory_order_relaxed) == seen)
        std::this_thread::yield();
}

} // namespace

TEST(InOutThreads, OutputStageSettersAndAudioPasses)
{
    PlainFactory factory;
    DynamicsFactory::install(&factory);
    InOutProcessor processor;
    DynamicsFactory::install(nullptr);
    processor.initialize();
    processor.prepare(48000.0f, kBlock, 1);
    alignas(16) std::array<std::array<float, kBlock>, 6> buffers{};
    SignalRecord mainBus{{buffers[0].data(), buffers[1].data()}};
    SignalRecord mixBus{{buffers[2].data(), buffers[3].data()}};
    SignalRecord sideBus{{buffers[4].data(), buffers[5].data()}};
    processor.setChannelSets(mainBus, mixBus, sideBus);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::array<float, kBlock> in{}, out{};
        in.fill(0.25f);
        float* inputs[1] = {in.data()};
        float* outputs[1] = {out.data()};
        AudioSystemData span;
        span.inputs = inputs;
        span.inputCount = 1;
        span.outputs = outputs;
        span.outputCount = 1;
        while (!done.load(std::memory_order_acquire)) {
            processor.readInput(span, kBlock);
            processor.writeOutput(span, kBlock);
            processor.control();
            blocks.fetch_add(1, std::memory_order_release);
        }
    });
    for (int i = 0; i < kChanges; ++i) {
        awaitBlock(blocks);
        processor.setLimiterOnOff(i % 3 != 0);
        processor.setMasterAmp(static_cast<float>(i % 100) / 100.0f);
        processor.setVst3Bypass(i % 2 == 0);
    }
    processor.setLimiterOnOff(true);
    processor.setMasterAmp(1.0f);
    done.store(true, std::memory_order_release);
    audio.join();

    // The last requests arrive with the next control passes.
    for (int i = 0; i < 20; ++i)
        processor.control();
    auto& limiter = *static_cast<PlainLimiter*>(processor.limiter());
    EXPECT_TRUE(processor.isLimiterOn());
    EXPECT_EQ(limiter.switchState(), EffectBase::kOn);
    EXPECT_EQ(processor.masterGainLanes()[0], InOutProcessor::masterGain(1.0f));
    EXPECT_FALSE(processor.isVst3Bypass());
}

TEST(InOutThreads, InputStageSettersAndAudioPasses)
{
    DynamicsFactory::install(nullptr);
    StereoPanel panel;
    AudioInAudioData stage;
    stage.initialize();
    stage.prepare(48000.0f, kBlock, 1);
    stage.switchOnNow(false);
    stage.setRemotePanel(&panel);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::array<float, kBlock> left{}, right{};
        while (!done.load(std::memory_order_acquire)) {
            left.fill(0.5f);
            right.fill(-0.5f);
            stage.process(left.data(), right.data(), kBlock);
            stage.control();
            blocks.fetch_add(1, std::memory_order_release);
        }
    });
    float peaks = 0.0f;
    for (int i = 0; i < kChanges; ++i) {
        awaitBlock(blocks);
        stage.setAmp(static_cast<float>(i % 10) / 10.0f);
        stage.setLeftChannelOn(i % 2 == 0);
        stage.setRightChannelOn(i % 3 == 0);
        stage.setGate(i % 5 != 0);
        stage.setThreshold(0.25f);
        peaks += stage.peakLeft(true) + stage.peakRight(true) + stage.displayGateLamp();
    }
    stage.setAmp(0.5f);
    stage.setLeftChannelOn(true);
    stage.setRightChannelOn(true);
    done.store(true, std::memory_order_release);
    audio.join();

    for (int i = 0; i < 20; ++i)
        stage.control();
    const float g = stage.inputGain();
    EXPECT_EQ(stage.matrix()[0], g);
    EXPECT_EQ(stage.matrix()[1], 0.0f);
    EXPECT_EQ(stage.matrix()[3], g);
    EXPECT_GE(peaks, 0.0f);
}
