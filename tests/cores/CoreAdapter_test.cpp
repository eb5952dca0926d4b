// A modulatable core behind the core-to-effect adapter, run as a rack unit in a process list
// (the compiled form of a rack chain): the click-free power switch with its crossfade, the
// parameter modes the switch chooses, modulation reaching the core through the unit's
// parameters, host time, and no allocation on the audio path.

#include "tests/support/AllocationCounter.h"
#include "support/GainCore.h"

#include "engine/audio/ProcessList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using OVN::DSP::EffectBase;
using ovn::sonbrix::dsp::ModulatableDSPCoreBase;
using vt_test::GainCore;
using vt_test::GainEffect;
using vt_test::GainUnit;

namespace {

constexpr int32_t kBlock = OVN::VLTR::COMP::SignalRecord::kBlockFrames;

// One unit alone in a process list, prepared at the rack's rate.
template <class E = GainEffect>
struct RackGain {
    explicit RackGain(float rate = 88200.0f)
    {
        unit.createAudioObject();
        unit.audio()->createParameters();
        unit.activate();
        unit.binding().prepare(rate, kBlock);
        unit.binding().resetParametersToDefaults();
        unit.binding().offset->setValue(0.0f); // no offset: the processed signal is the input times the gain
        for (auto& b : buffers)
            b.assign(kBlock, 0.0f);
        main.buffers = {buffers[0].data(), buffers[1].data()};
        list.build({&unit}, nullptr, main);
        output.reserve(1 << 16);
    }
    ~RackGain()
    {
        list.clearAudioStartedMarks();
        list.clear();
    }
    // One internal block of a constant input on both channels (the right one negated), then
    // the control pass; keeps the left output.
    void block(float input, int32_t frames = kBlock)
    {
        std::fill_n(buffers[0].begin(), frames, input);
        std::fill_n(buffers[1].begin(), frames, -input);
        list.runAudio(frames);
        list.runControl();
        for (int32_t i = 0; i < frames; ++i) {
            if (output.size() < output.capacity())
                output.push_back(buffers[0][static_cast<size_t>(i)]);
            right = buffers[1][static_cast<size_t>(i)];
        }
    }
    E& effect() { return unit.effect(); }
    GainCore& core() { return unit.core(); }

    GainUnit<E> unit;
    std::vector<float> buffers[2];
    OVN::VLTR::COMP::SignalRecord main;
    OVN::VLTR::AUDIO::ProcessList list;
    std::vector<float> output;
    float right = 0.0f;
};

float largestStep(const std::vector<float>& x, size_t from = 1)
{
    float step = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i)
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return step;
}

TEST(CoreAdapter, FadeInAfterInitialiseRisesLinearlyToTheProcessedSignalInRampBlocks)
{
    RackGain<> rack; // 88.2 kHz, 128 frames: 14 blocks, 1792 frames
    ASSERT_EQ(rack.effect().rampBlocks(), 14);
    rack.unit.binding().gain->setValue(1.0f); // off: the core takes it at once (gain 2)
    EXPECT_EQ(rack.core().value(GainCore::kGain), 1.0f);
    rack.block(1.0f);
    EXPECT_EQ(rack.output.back(), 1.0f) << "off: the unit passes its input";
    rack.output.clear();

    rack.unit.switchOn(true);
    EXPECT_FALSE(rack.core().jumpOnSet()) << "on: the core smooths";
    const int32_t n = rack.effect().rampBlocks();
    for (int b = 0; b < n; ++b) {
        rack.block(1.0f);
        if (b < n - 1) {
            ASSERT_TRUE(rack.effect().isFading()) << b;
        }
    }
    EXPECT_FALSE(rack.effect().isFading());
    const float step = 1.0f / static_cast<float>(n * kBlock);
    ASSERT_EQ(rack.output.size(), static_cast<size_t>(n * kBlock));
    for (size_t i = 0; i < rack.output.size(); ++i)
        ASSERT_NEAR(rack.output[i], 1.0f + static_cast<float>(i) * step, 2e-5f) << i; // dry 1, processed 2
    rack.block(1.0f);
    EXPECT_EQ(rack.output.back(), 2.0f) << "after the fade: the processed signal only";
    EXPECT_EQ(rack.right, -2.0f);
    EXPECT_EQ(rack.effect().gain(0), 1.0f);
    EXPECT_LE(largestStep(rack.output), step + 4e-6f) << "no step beyond the ramp's (and float rounding)";
    EXPECT_EQ(rack.effect().switchState(), EffectBase::kOn);
}

TEST(CoreAdapter, FadeOutDuringAFadeInTurnsAtTheGainReachedAndEndsOff)
{
    RackGain<> rack;
    rack.unit.binding().gain->setValue(1.0f);
    rack.unit.switchOn(true);
    for (int b = 0; b < 5; ++b)
        rack.block(1.0f);
    const float reached = rack.effect().gain(3);
    ASSERT_NEAR(reached, 643.0f / 1792.0f, 1e-5f);
    rack.unit.switchOff(true);
    EXPECT_EQ(rack.effect().switchState(), EffectBase::kSwitchingOff);
    // A change during the fade-out is smoothed, and the core lands on it when the fade ends.
    rack.unit.binding().gain->setValue(0.75f);
    const size_t turn = rack.output.size();
    for (int b = 0; b < rack.effect().rampBlocks(); ++b)
        rack.block(1.0f);
    EXPECT_EQ(rack.effect().switchState(), EffectBase::kOff);
    EXPECT_FALSE(rack.effect().isFading());
    EXPECT_EQ(rack.effect().gain(0), 0.0f);
    EXPECT_TRUE(rack.core().jumpOnSet());
    EXPECT_EQ(rack.core().value(GainCore::kGain), 0.75f);
    EXPECT_NEAR(rack.output[turn], 1.0f + reached, 1e-5f) << "the fade-out starts from the gain reached";
    // Falling from there to dry over the ramp's blocks; the processed level itself moves by the
    // smoothed gain change, so the bound allows the turn's four-frame lane step and both ramps.
    const float ramp = 1.0f / 1792.0f;
    EXPECT_LE(largestStep(rack.output), 4.0f * ramp + 1e-5f);
    EXPECT_NEAR(rack.output.back(), 1.0f, 1e-3f);
    rack.block(0.3f);
    EXPECT_EQ(rack.output.back(), 0.3f) << "off: untouched";
}

TEST(CoreAdapter, HardSwitchOffIsDryAtOnceWithTheCoreAtItsLatestValues)
{
    RackGain<> rack;
    rack.unit.switchOn(false);
    rack.block(1.0f);
    EXPECT_EQ(rack.output.back(), 1.0f) << "gain parameter 0.5: unity";
    rack.unit.binding().gain->setValue(0.9f); // posted: smoothed from the next block step on
    EXPECT_EQ(rack.core().value(GainCore::kGain), 0.5f);
    rack.unit.switchOff(false);
    EXPECT_EQ(rack.effect().switchState(), EffectBase::kOff);
    EXPECT_TRUE(rack.core().jumpOnSet());
    EXPECT_EQ(rack.core().value(GainCore::kGain), 0.9f);
    rack.block(0.25f);
    EXPECT_EQ(rack.output.back(), 0.25f);
    // Switching on again without fade: processed at once with the latest gain.
    rack.unit.switchOn(false);
    rack.block(0.25f);
    EXPECT_FLOAT_EQ(rack.output.back(), 0.45f);
}

TEST(CoreAdapter, AShortBlockAdvancesTheFadeByItsFramesAndTheNextBlockContinues)
{
    RackGain<> rack;
    rack.unit.binding().gain->setValue(1.0f);
    rack.unit.switchOn(true);
    rack.block(1.0f, 5);
    const float step = 1.0f / 1792.0f;
    for (int j = 0; j < 4; ++j)
        EXPECT_FLOAT_EQ(rack.effect().gain(j), static_cast<float>(5 + j) * step) << j;
    rack.block(1.0f);
    for (size_t i = 0; i < rack.output.size(); ++i)
        ASSERT_NEAR(rack.output[i], 1.0f + static_cast<float>(i) * step, 2e-5f) << i;
}

TEST(CoreAdapter, AFadeInBlocksShorterThanPreparedRunsOnToItsTargetWithoutAJump)
{
    // A host buffer of 100 frames gives internal blocks of 100: the counted blocks cover
    // only 100/128 of the ramp.
    RackGain<> rack;
    rack.unit.binding().gain->setValue(1.0f);
    for (bool on : {true, false}) {
        rack.output.clear();
        if (on)
            rack.unit.switchOn(true);
        else
            rack.unit.switchOff(true);
        for (int b = 0; b < 24; ++b)
            rack.block(1.0f, 100);
        EXPECT_FALSE(rack.effect().isFading()) << on;
        EXPECT_EQ(rack.effect().switchState(), on ? EffectBase::kOn : EffectBase::kOff);
        EXPECT_LE(largestStep(rack.output), 1.0f / 1792.0f + 4e-6f) << on;
        EXPECT_EQ(rack.output.back(), on ? 2.0f : 1.0f);
    }
}

TEST(CoreAdapter, CrossfadeLengthIsTwentyMillisecondsInWholeBlocks)
{
    const struct {
        float rate;
        int32_t block;
        int32_t blocks;
    } cases[] = {{44100.0f, 128, 7}, {88200.0f, 128, 14}, {176400.0f, 128, 28}, {44100.0f, 4096, 1}};
    for (const auto& c : cases) {
        GainEffect effect;
        effect.initialize();
        effect.prepare(c.rate, c.block, 1);
        EXPECT_EQ(effect.rampBlocks(), c.blocks) << c.rate << " " << c.block;
        EXPECT_FLOAT_EQ(effect.rampStep(), 1.0f / static_cast<float>(c.block * c.blocks));
        EXPECT_TRUE(effect.hasDryBuffer());
        EXPECT_EQ(effect.core().internalRate(), effect.core().oversamplingFactor() * c.rate) << "the core is prepared";
        effect.deinitialize();
        EXPECT_FALSE(effect.hasDryBuffer());
    }
}

TEST(CoreAdapter, InitialiseLeavesTheEffectOffAndTheCoreInJumpModeAtItsDefaults)
{
    GainEffect effect;
    EXPECT_TRUE(effect.initialize());
    EXPECT_EQ(effect.switchState(), EffectBase::kOff);
    EXPECT_TRUE(effect.isSwitchingOffFade());
    EXPECT_FALSE(effect.isFading());
    EXPECT_TRUE(effect.core().jumpOnSet());
    EXPECT_EQ(effect.core().value(GainCore::kGain), 0.5f);
    EXPECT_EQ(effect.core().latencySamples(), GainCore::kLatency) << "the core reports its own latency";
    EXPECT_EQ(effect.core().reservedQuery(), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&effect.core()) % 64, 0u);
    auto heap = std::make_unique<GainEffect>();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(heap.get()) % 64, 0u);
}

TEST(CoreAdapter, HostTimeReachesTheCoresThatWantIt)
{
    using K = ModulatableDSPCoreBase::TargetSampleRate;
    const struct {
        bool tempo;
        bool song;
        uint32_t flags;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 3}};
    for (const auto& c : cases) {
        OVN::DSP::IDSPCoreToEffectBaseAdapter<GainCore> effect(std::in_place, K::kTarget88200, c.tempo, c.song);
        EXPECT_EQ(effect.timeInfoFlags(), c.flags);
    }
    OVN::DSP::IDSPCoreToEffectBaseAdapter<GainCore> effect(std::in_place, K::kTarget88200, true, true);
    effect.setTempo(133.0);
    effect.setSongPosition(17.25, true);
    EXPECT_EQ(effect.core().tempo, 133.0);
    EXPECT_EQ(effect.core().songPosition, 17.25);
    EXPECT_TRUE(effect.core().transportPlaying);
}

TEST(CoreAdapter, ModulationOfAParameterIsRampedFromTheNextBlockStep)
{
    RackGain<> rack;
    rack.unit.switchOn(false);
    rack.block(1.0f);
    OVN::VLTR::COMP::Parameter<float>* gain = rack.unit.binding().gain;
    rack.output.clear();
    // As the modulation database does on the audio thread between two blocks.
    gain->setModulationOffset(0.25f);
    gain->applyModulation();
    EXPECT_FLOAT_EQ(gain->appliedModulation(), 0.25f);
    EXPECT_EQ(gain->value(), 0.5f) << "the parameter's own value stays";
    rack.block(1.0f);
    EXPECT_EQ(rack.output.back(), 1.0f) << "taken at the block step after the block";
    const int32_t n = rack.core().smoother().length();
    ASSERT_EQ(n, 14);
    for (int b = 0; b < n + 1; ++b)
        rack.block(1.0f);
    // Gain 2 * (0.5 ... 0.75): 1.0 to 1.5 in n blocks, then steady.
    const float perFrame = 0.5f / static_cast<float>(n * kBlock);
    for (int i = 0; i < n * kBlock; ++i)
        ASSERT_NEAR(rack.output[static_cast<size_t>(kBlock + i)], 1.0f + static_cast<float>(i + 1) * perFrame, 3e-5f)
            << i;
    EXPECT_EQ(rack.output.back(), 1.5f);
    EXPECT_EQ(rack.core().value(GainCore::kGain), 0.75f);
}

TEST(CoreAdapter, OversampledCoreSwitchesWithoutClicks)
{
    // The core runs at twice the rack rate between two converters; a sine through a fade-in
    // and a fade-out changes by no more per sample than the sine itself plus the fade allows.
    RackGain<vt_test::OversampledGainEffect> rack;
    ASSERT_EQ(rack.core().oversamplingFactor(), 2.0f);
    rack.unit.binding().gain->setValue(1.0f);
    const double w = 2.0 * M_PI * 441.0 / 88200.0;
    size_t t = 0;
    std::vector<float> input;
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < kBlock; ++i, ++t) {
                const auto x = static_cast<float>(0.5 * std::sin(w * static_cast<double>(t)));
                rack.buffers[0][static_cast<size_t>(i)] = x;
                rack.buffers[1][static_cast<size_t>(i)] = x;
                input.push_back(x);
            }
            rack.list.runAudio(kBlock);
            rack.list.runControl();
            rack.output.insert(rack.output.end(), rack.buffers[0].begin(), rack.buffers[0].end());
        }
    };
    run(10);
    rack.unit.switchOn(true);
    run(30);
    rack.unit.switchOff(true);
    run(30);
    EXPECT_EQ(rack.effect().switchState(), EffectBase::kOff);
    // The sine's largest step at gain 2 is 2 * 0.5 * w; the fade adds at most 1.5 / 1792.
    const float bound = static_cast<float>(2.0 * 0.5 * w) + 1.5f / 1792.0f + 1e-3f;
    EXPECT_LE(largestStep(rack.output), bound);
    float peak = 0.0f;
    for (size_t i = 20 * kBlock; i < 40 * kBlock; ++i)
        peak = std::max(peak, std::fabs(rack.output[i]));
    EXPECT_NEAR(peak, 1.0f, 0.02f) << "on: the processed sine at gain 2";
    for (size_t i = 60 * kBlock; i < input.size(); ++i)
        ASSERT_EQ(rack.output[i], input[i]) << "off again: dry";
}

TEST(CoreAdapter, TheAudioPathAllocatesNothing)
{
    RackGain<> rack;
    RackGain<vt_test::OversampledGainEffect> oversampled;
    OVN::VLTR::COMP::Parameter<float>* gain = rack.unit.binding().gain;
    long allocations = -1;
    {
        vt_test::AllocationScope scope;
        for (int i = 0; i < 300; ++i) {
            if (i % 40 == 0)
                rack.unit.switchOn(i % 80 == 0);
            if (i % 40 == 20) {
                rack.unit.switchOff(i % 120 != 20);
                oversampled.unit.switchOff(true);
            }
            if (i % 40 == 5)
                oversampled.unit.switchOn(true);
            gain->setValue(static_cast<float>(i % 10) / 10.0f);
            gain->setModulationOffset(static_cast<float>(i % 3) * 0.1f);
            gain->applyModulation();
            rack.block(0.5f, i % 7 == 0 ? 37 : kBlock);
            oversampled.block(0.5f);
        }
        allocations = scope.allocations();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(rack.core().processCalls, 0);
    EXPECT_GT(oversampled.core().processCalls, 0);
}

} // namespace
