// The cabinets' air ambience: line and tap placement per rate, the exact pass-through at
// amount 0, where the first echo of an impulse lands, the DC blocking in front of the lines,
// the wet-gain ramp on amount changes and switching, a long run at the rack's rates, and the
// same effect reached through a cabinet's "Air" parameter.

#include "components/cabinets/Air_VT.h"
#include "components/cabinets/ConvolutionCabBase.h"
#include "components/cabinets/DecibelTable.h"
#include "platform/FloatMode.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

using OVN::DSP::Air_VT;
using OVN::DSP::EffectBase;

namespace {

// An air stage set up as its cabinet sets it up: initialised, prepared for one channel, on.
struct Air {
    explicit Air(float rate, int32_t block = 64) : block(block)
    {
        EXPECT_TRUE(air.initialize());
        air.prepare(rate, block, 1);
        air.switchOnNow(false);
        air.advanceBlock();
    }
    // Runs frames through the stage in blocks, the ramp step after each block.
    void run(std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t pos = 0; pos < left.size(); pos += static_cast<size_t>(block)) {
            const auto frames = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), left.size() - pos));
            float* io[2] = {left.data() + pos, right.data() + pos};
            air.process(io, frames);
            air.advanceBlock();
        }
    }
    int32_t block;
    Air_VT air;
};

// A cabinet whose response is a unit impulse, so that only its air colours the output.
class PlainCabinet : public OVN::DSP::ConvolutionCabBase {
public:
    PlainCabinet() : ConvolutionCabBase(-60.0f, -10.0f, false) {}

protected:
    void buildImpulseResponse(OVN::DSP::ResponseBlock& out, int32_t& sampleRate, bool& stereo) override
    {
        out.resize(1);
        out.channel(0)[0] = out.channel(1)[0] = 1.0f;
        sampleRate = 48000;
        stereo = false;
    }
};

bool finite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

} // namespace

TEST(AirVT, LinesAndTapsFollowTheRate)
{
    struct Case {
        float rate;
        int32_t lineLength;
        int32_t tapsA[4];
        int32_t tapsB[4];
        int32_t rampBlocks; // at 64-frame blocks
    };
    const Case cases[] = {
        {88200.0f, 4096, {1323, 1811, 2479, 3393}, {1547, 2118, 2900, 3970}, 28},
        {96000.0f, 8192, {1440, 1971, 2698, 3693}, {1684, 2306, 3157, 4321}, 30},
        {176399.0f, 8192, {2645, 3622, 4958, 6787}, {3095, 4237, 5801, 7941}, 55},
        {44100.0f, 2048, {661, 905, 1239, 1696}, {773, 1059, 1450, 1985}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Air stage(c.rate);
        EXPECT_EQ(stage.air.lineLength(), c.lineLength);
        EXPECT_EQ(stage.air.rampBlocks(), c.rampBlocks);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(stage.air.tapsA()[k], c.tapsA[k]) << k;
            EXPECT_EQ(stage.air.tapsB()[k], c.tapsB[k]) << k;
        }
    }
}

TEST(AirVT, AmountZeroPassesTheSignalBitForBitAndLeavesTheLinesEmpty)
{
    Air stage(48000.0f);
    stage.air.setAir(0.0f);
    stage.air.advanceBlock();
    // The ramp from the default 0.35 down to 0 still adds the lines' output.
    for (int i = 0; i < stage.air.rampBlocks() + 1; ++i)
        stage.air.advanceBlock();
    ASSERT_FALSE(stage.air.isRamping());
    stage.air.reset();

    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> left(4096), right(4096);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = noise(random);
        right[i] = noise(random);
    }
    const std::vector<float> dryLeft = left, dryRight = right;
    stage.run(left, right);
    EXPECT_EQ(left, dryLeft);
    EXPECT_EQ(right, dryRight);
    EXPECT_TRUE(stage.air.linesAreSilent());
}

TEST(AirVT, AnImpulseComesBackAtTheFirstTapAndCrossesToTheOtherSide)
{
    Air stage(88200.0f);
    ASSERT_FLOAT_EQ(stage.air.level(Air_VT::kLeftWetLane), 0.35f) << "the default amount 0.5";
    ASSERT_FLOAT_EQ(stage.air.level(Air_VT::kRightWetLane), 0.35f);
    ASSERT_FLOAT_EQ(stage.air.level(1), 1.0f);
    ASSERT_FLOAT_EQ(stage.air.level(3), 1.0f);
    std::vector<float> left(8192, 0.0f), right(8192, 0.0f);
    left[0] = 1.0f;
    stage.run(left, right);

    // A tap of offset d returns what was written d + 1 frames earlier.
    const auto firstLeft = static_cast<size_t>(stage.air.tapsA()[0]) + 1;
    EXPECT_EQ(left[0], 1.0f);
    for (size_t i = 1; i < firstLeft; ++i)
        ASSERT_EQ(left[i], 0.0f) << i;
    EXPECT_NE(left[firstLeft], 0.0f);
    // The right side hears the left impulse only through the feedback of both tap sums,
    // so not before the first tap of line A has sounded.
    for (size_t i = 0; i <= firstLeft; ++i)
        ASSERT_EQ(right[i], 0.0f) << i;
    EXPECT_TRUE(std::any_of(right.begin(), right.end(), [](float x) { return x != 0.0f; }));
    // The high-passed impulse comes back small and with both signs.
    const float peak = *std::max_element(left.begin() + 1, left.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_LT(std::fabs(peak), 0.35f);
    EXPECT_TRUE(finite(left) && finite(right));
}

TEST(AirVT, ConstantInputNeverReachesTheLinesSoTheOutputSettlesToTheInput)
{
    Air stage(48000.0f);
    stage.air.setAir(1.0f);
    std::vector<float> left(96000, 0.5f), right(96000, -0.25f);
    stage.run(left, right);
    EXPECT_NEAR(left.back(), 0.5f, 1e-5f);
    EXPECT_NEAR(right.back(), -0.25f, 1e-5f);
    // Early on the step's edge does pass the high-pass.
    EXPECT_GT(*std::max_element(left.begin(), left.begin() + 24000), 0.5f + 1e-4f);
}

TEST(AirVT, AmountChangesRampTheWetGainsOverTwentyMilliseconds)
{
    Air stage(48000.0f, 64); // 15 blocks
    const int32_t n = stage.air.rampBlocks();
    ASSERT_EQ(n, 15);
    std::vector<float> left(64, 0.1f), right(64, 0.1f);

    stage.air.setAir(0.0f);
    EXPECT_EQ(stage.air.rampStage(), Air_VT::kChanged);
    // The change is still to come: the block before the ramp keeps the lines running.
    stage.run(left, right);
    EXPECT_TRUE(stage.air.isRamping());
    EXPECT_EQ(stage.air.rampStage(), Air_VT::kStarted);
    std::vector<float> gains;
    for (int32_t b = 0; b < n; ++b) {
        std::fill(left.begin(), left.end(), 0.1f);
        std::fill(right.begin(), right.end(), 0.1f);
        float* io[2] = {left.data(), right.data()};
        stage.air.process(io, 64);
        gains.push_back(stage.air.level(Air_VT::kLeftWetLane));
        EXPECT_FLOAT_EQ(stage.air.level(Air_VT::kRightWetLane), gains.back());
        stage.air.advanceBlock();
    }
    EXPECT_FALSE(stage.air.isRamping());
    EXPECT_EQ(stage.air.rampStage(), Air_VT::kFinished);
    EXPECT_EQ(stage.air.level(Air_VT::kLeftWetLane), 0.0f);
    for (size_t b = 0; b + 1 < gains.size(); ++b)
        EXPECT_NEAR(gains[b], 0.35f * (1.0f - float(b + 1) / float(n)), 1e-5f) << b;

    // Only now does the stage pass the signal untouched.
    stage.air.advanceBlock();
    EXPECT_EQ(stage.air.rampStage(), Air_VT::kIdle);
    std::fill(left.begin(), left.end(), 0.3f);
    const std::vector<float> dry = left;
    float* io[2] = {left.data(), right.data()};
    stage.air.process(io, 64);
    EXPECT_EQ(left, dry);
}

TEST(AirVT, SwitchingFadesTheWetGainsAndKeepsTheAmount)
{
    Air stage(48000.0f, 64);
    stage.air.setAir(0.8f);
    stage.air.advanceBlock();
    for (int b = 0; b < 20; ++b)
        stage.air.advanceBlock();
    ASSERT_FLOAT_EQ(stage.air.level(0), 0.56f);

    // A fade-out ends at off when its ramp has run.
    stage.air.switchOff(true);
    EXPECT_EQ(stage.air.switchState(), EffectBase::kSwitchingOff);
    int blocks = 0;
    while (!stage.air.advanceBlock() && blocks < 100)
        ++blocks;
    EXPECT_EQ(blocks, stage.air.rampBlocks());
    EXPECT_EQ(stage.air.switchState(), EffectBase::kOff);
    EXPECT_EQ(stage.air.level(0), 0.0f);

    // While off a new amount is taken at once.
    stage.air.setAir(0.4f);
    stage.air.advanceBlock();
    EXPECT_FLOAT_EQ(stage.air.level(0), 0.28f);
    EXPECT_FLOAT_EQ(stage.air.amount(), 0.4f);

    // Switching on with a fade ramps the gains up from 0 to 0.7 x amount.
    stage.air.switchOnNow(false);
    stage.air.switchOff(false);
    stage.air.advanceBlock();
    ASSERT_EQ(stage.air.level(0), 0.0f);
    stage.air.switchOnNow(true);
    stage.air.advanceBlock();
    EXPECT_TRUE(stage.air.isRamping());
    for (int b = 0; b < stage.air.rampBlocks(); ++b)
        stage.air.advanceBlock();
    EXPECT_FLOAT_EQ(stage.air.level(0), 0.28f);
    EXPECT_FLOAT_EQ(stage.air.level(2), 0.28f);

    // A switch without fade lands before the next sample, even ahead of the next block step.
    stage.air.switchOff(false);
    stage.air.switchOnNow(false);
    float silence[2][8] = {};
    float* io[2] = {silence[0], silence[1]};
    stage.air.process(io, 8);
    EXPECT_FLOAT_EQ(stage.air.level(0), 0.28f);
}

TEST(AirVT, LongNoiseRunsStayFiniteDecayToSilenceAndNeverAllocate)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        Air stage(rate, 128);
        const auto seconds = static_cast<size_t>(rate);
        std::vector<float> left(30 * seconds, 0.0f), right(30 * seconds, 0.0f);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (size_t i = 0; i < 20 * seconds; ++i) {
            left[i] = noise(random);
            right[i] = noise(random);
        }
        long allocations = -1;
        std::thread audio([&] {
            OVN::GP::setProcessingFloatMode();
            vt_test::AllocationScope scope;
            stage.air.setAir(1.0f);
            stage.run(left, right);
            allocations = scope.allocations();
        });
        audio.join();
        EXPECT_EQ(allocations, 0);
        ASSERT_TRUE(finite(left) && finite(right));
        float loudest = 0.0f;
        for (size_t i = 0; i < 20 * seconds; ++i)
            loudest = std::max({loudest, std::fabs(left[i]), std::fabs(right[i])});
        EXPECT_LT(loudest, 4.0f);
        // Ten seconds after the noise stopped the tail has flushed to exact zeros.
        EXPECT_TRUE(std::all_of(left.end() - static_cast<std::ptrdiff_t>(seconds), left.end(), [](float x) { return x == 0.0f; }));
        EXPECT_TRUE(std::all_of(right.end() - static_cast<std::ptrdiff_t>(seconds), right.end(), [](float x) { return x == 0.0f; }));
    }
}

TEST(AirVT, TheCabinetsAirParameterAddsTheAmbienceToItsOutput)
{
    constexpr int kBlock = 100;
    PlainCabinet cab;
    cab.setParamVolume(1.0f); // -10 dB
    cab.setParamStereo(true);
    ASSERT_TRUE(cab.initialize());
    cab.prepare(48000.0f, kBlock, 1);
    cab.requestImpulseResponseUpdate();
    EXPECT_FALSE(cab.updateImpulseResponse());
    cab.switchOnNow(false);
    EXPECT_FLOAT_EQ(cab.airStage().levelTarget(), 0.35f) << "an untouched cabinet adds air";
    const float gain = OVN::DSP::DecibelTable::gain(-10.0f);

    auto impulse = [&](float air) {
        cab.setParamAir(air);
        // Let the gain ramp settle, then clear the lines.
        std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
        for (int b = 0; b < 40; ++b) {
            float* io[2] = {l.data(), r.data()};
            cab.process(io, io, kBlock);
            cab.processControl();
        }
        cab.reset();
        std::vector<float> out(48 * kBlock, 0.0f), right(out.size(), 0.0f);
        out[0] = 1.0f;
        for (size_t pos = 0; pos < out.size(); pos += kBlock) {
            float* io[2] = {out.data() + pos, right.data() + pos};
            cab.process(io, io, kBlock);
            cab.processControl();
        }
        return out;
    };
    const std::vector<float> dry = impulse(0.0f);
    EXPECT_NEAR(dry[0], gain, 1e-5f);
    EXPECT_TRUE(std::all_of(dry.begin() + 1, dry.end(), [](float x) { return x == 0.0f; })) << "air 0 adds nothing";

    const std::vector<float> wet = impulse(1.0f);
    EXPECT_FLOAT_EQ(cab.airStage().level(Air_VT::kLeftWetLane), 0.7f);
    const auto first = static_cast<size_t>(cab.airStage().tapsA()[0]) + 1; // 15 ms
    EXPECT_EQ(first, 721u);
    EXPECT_NEAR(wet[0], gain, 1e-5f);
    EXPECT_TRUE(std::all_of(wet.begin() + 1, wet.begin() + static_cast<std::ptrdiff_t>(first), [](float x) { return x == 0.0f; }));
    EXPECT_NE(wet[first], 0.0f);
    cab.deinitialize();
}
