// The output peak limiter and the input gate on their own: ceiling, hold and release of the
// limiter, its switch ramps, and the gate's threshold, release and threshold learning.

#include "components/dynamics/NoiseReduction.h"
#include "components/dynamics/VltrLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using OVN::DSP::EffectBase;
using OVN::DSP::NoiseReduction;
using OVN::DSP::VltrLimiter;

namespace {

constexpr float kRate = 88200.0f;
constexpr int32_t kBlock = 128;

float sine(int64_t frame, float amplitude, float hz = 441.0f)
{
    return amplitude * std::sin(6.2831853f * hz * static_cast<float>(frame) / kRate);
}

class LimiterTest : public testing::Test {
protected:
    void SetUp() override
    {
        limiter.initialize();
        limiter.setParamLimit(0.49999f);
        limiter.setParamHold(0.0f);
        limiter.setParamRelease(0.5f);
        limiter.prepare(kRate, kBlock, 1);
        limiter.reset();
        limiter.switchOnNow(false);
        limiter.control();
    }
    // One block of a sine through the limiter; returns its largest output sample.
    float runSine(float amplitude)
    {
        for (int32_t i = 0; i < kBlock; ++i)
            left[i] = right[i] = sine(frame + i, amplitude);
        frame += kBlock;
        limiter.process(left.data(), right.data(), kBlock);
        float peak = 0.0f;
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }

    VltrLimiter limiter;
    std::array<float, kBlock> left{}, right{};
    int64_t frame = 0;
};

TEST_F(LimiterTest, SettingsGiveCeilingTriggerAndHold)
{
    const float ceiling = std::pow(10.0f, (80.0f * 0.49999f - 40.0f) / 20.0f);
    EXPECT_NEAR(limiter.ceiling(), ceiling, 1e-6f);
    EXPECT_NEAR(limiter.trigger(), 0.7f * ceiling, 1e-6f);
    EXPECT_EQ(limiter.holdLength(), 1);
    EXPECT_GT(limiter.releaseValue(), 1.0f);
    limiter.setParamLimit(0.25f); // -20 dB
    limiter.control();
    EXPECT_NEAR(limiter.ceiling(), 0.1f, 1e-6f);
    EXPECT_EQ(limiter.ramp()[VltrLimiter::kMix], 1.0f);
}

// A sine above the ceiling is pulled down to it within one frame and held there.
TEST_F(LimiterTest, PeaksAboveTheCeilingAreCaughtAtOnce)
{
    const float ceiling = limiter.ceiling();
    for (int block = 0; block < 10; ++block) {
        EXPECT_LE(runSine(1.5f), ceiling * (1.0f + 1e-6f)) << block;
        limiter.control();
    }
    EXPECT_NEAR(limiter.limitGain(), ceiling / 1.5f, 1e-3f);
    // The first frame that crosses the ceiling leaves exactly at the ceiling.
    limiter.reset();
    limiter.control();
    left[0] = right[0] = 0.0f;
    left[1] = 1.2f;
    right[1] = -2.0f;
    limiter.process(left.data(), right.data(), 2);
    EXPECT_NEAR(right[1], -ceiling, 1e-6f);
    EXPECT_NEAR(left[1], 1.2f * ceiling / 2.0f, 1e-6f);
}

// Below the trigger the limit gain stays while the hold runs, then recovers by the release
// factor per frame.
TEST_F(LimiterTest, GainRecoversAfterTheHold)
{
    runSine(3.0f);
    const float held = limiter.limitGain();
    ASSERT_LT(held, 0.5f);
    // Below the trigger, still held: the release factor is 1 until the hold runs out.
    std::fill(left.begin(), left.end(), 0.01f);
    std::fill(right.begin(), right.end(), 0.01f);
    limiter.process(left.data(), right.data(), kBlock);
    EXPECT_EQ(limiter.limitGain(), held);
    limiter.control(); // the one-block hold runs out
    EXPECT_EQ(limiter.releaseFactor(), limiter.releaseValue());
    limiter.process(left.data(), right.data(), 1);
    EXPECT_NEAR(limiter.limitGain(), held * limiter.releaseValue(), 1e-7f);
    // Recovery goes on until the gain is back at 1.
    for (int i = 0; i < 2000; ++i)
        limiter.process(left.data(), right.data(), kBlock);
    EXPECT_EQ(limiter.limitGain(), 1.0f);
}

TEST_F(LimiterTest, SwitchOffWithFadeEndsDry)
{
    limiter.switchOff(true);
    limiter.control();
    int blocks = 0;
    while (limiter.switchState() == EffectBase::kSwitchingOff && blocks < 100) {
        runSine(2.0f);
        limiter.control();
        ++blocks;
    }
    EXPECT_EQ(blocks, 14); // 20 ms at 88200 Hz in 128-frame blocks
    EXPECT_EQ(limiter.ramp()[VltrLimiter::kMix], 0.0f);
    EXPECT_NEAR(runSine(2.0f), 2.0f, 1e-3f);
    // Switched on without fade it limits again from the next call.
    limiter.switchOnNow(false);
    EXPECT_LE(runSine(2.0f), limiter.ceiling() * (1.0f + 1e-6f));
}

TEST(NoiseReductionTest, OpensAboveAndClosesBelowTheThreshold)
{
    NoiseReduction gate;
    gate.initialize();
    gate.prepare(kRate, kBlock, 1);
    gate.setParamRelease(0.5f);
    gate.setParamHissFilter(0.5f);
    gate.setThreshold(40.0f / 90.0f); // -40 dB
    std::array<float, kBlock> left{}, right{};
    auto run = [&](float amplitude, int blocks) {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b) {
            for (int32_t i = 0; i < kBlock; ++i)
                left[i] = right[i] = sine(b * kBlock + i, amplitude);
            gate.process(left.data(), right.data(), kBlock, 1.0f, 0.0f);
            gate.control();
            peak = 0.0f;
            for (float v : left)
                peak = std::max(peak, std::fabs(v));
        }
        return peak;
    };
    EXPECT_NEAR(run(0.1f, 20), 0.1f, 1e-3f); // -20 dB passes
    EXPECT_EQ(gate.getGain(), 1.0f);
    EXPECT_EQ(gate.reductionAmount(), 0.0f);
    EXPECT_LT(run(0.001f, 600), 0.001f * 0.01f); // -60 dB is reduced by more than 40 dB
    EXPECT_LT(gate.getGain(), 0.01f);
    // With a share of 0 the input passes untouched.
    std::fill(left.begin(), left.end(), 0.001f);
    gate.process(left.data(), right.data(), kBlock, 0.0f, 0.0f);
    EXPECT_EQ(left[kBlock - 1], 0.001f);
}

// Learning listens to the signal and puts the threshold at four times its largest sample.
TEST(NoiseReductionTest, LearnsTheThresholdFromTheNoiseFloor)
{
    NoiseReduction gate;
    gate.initialize();
    gate.prepare(kRate, kBlock, 1);
    gate.setThreshold(0.1f);
    gate.learnThreshold();
    EXPECT_TRUE(gate.isLearning());
    std::array<float, kBlock> left{}, right{};
    for (int32_t i = 0; i < kBlock; ++i) {
        left[i] = 0.005f * std::sin(0.1f * i);
        right[i] = (i == 7) ? -0.01f : 0.0f;
    }
    gate.control();
    gate.process(left.data(), right.data(), kBlock, 1.0f, 0.0f);
    EXPECT_TRUE(gate.takeLearnedThreshold());
    EXPECT_FALSE(gate.takeLearnedThreshold());
    const float expected = (20.0f * std::log10(4.0f * 0.01f) + 80.0f) / 90.0f;
    EXPECT_NEAR(gate.getThreshold(), expected, 1e-5f);
    // Learning ends by itself after two seconds of control passes.
    const int passes = static_cast<int>(std::lround(NoiseReduction::kLearnSeconds * kRate / kBlock));
    for (int i = 0; i < passes; ++i)
        gate.control();
    EXPECT_FALSE(gate.isLearning());
    // Quieter signals after learning leave the threshold alone.
    gate.process(left.data(), right.data(), kBlock, 1.0f, 0.0f);
    EXPECT_FALSE(gate.takeLearnedThreshold());
}

} // namespace
