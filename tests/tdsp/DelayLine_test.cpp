#include "tdsp/element/DelayLine.h"
#include "tdsp/element/DeltaDelayBank.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<float> ramp(std::size_t n, float start = 1.0f)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = start + static_cast<float>(i);
    return v;
}

// x[t - delay], 0 before the start.
float delayed(const std::vector<float>& x, std::size_t t, std::uint32_t delay)
{
    return t >= delay ? x[t - delay] : 0.0f;
}

TEST(DelayLine, MaximumDelayZeroPassesEveryPathThrough)
{
    DSP::DelayLine line(0);
    EXPECT_EQ(line.getMaxDelay(), 0u);
    line.setDelay(1);
    EXPECT_EQ(line.getDelay(), 0u);
    const std::vector<float> in = ramp(16);
    std::vector<float> out(16);
    line.process(in, out);
    EXPECT_EQ(out, in);
    std::vector<float> inPlace = in;
    line.processInPlace(16, inPlace.data());
    EXPECT_EQ(inPlace, in);
    EXPECT_EQ(line.processSample(5.0f), 5.0f);
}

TEST(DelayLine, AFreshLineJumpsToItsFirstDelay)
{
    DSP::DelayLine line(50);
    line.setDelay(10);
    EXPECT_EQ(line.getDelay(), 10u);
    const std::vector<float> in = ramp(32);
    std::vector<float> out(32);
    line.process(in, out);
    EXPECT_FALSE(line.isFading());
    for (std::size_t t = 0; t < 32; ++t)
        EXPECT_EQ(out[t], delayed(in, t, 10)) << t;
}

// A line driven only through process() stays fresh, so every change of delay is a jump: the
// output is always the input D samples earlier, D the delay set before the block. Compared with
// that model over random block lengths (shorter and longer than the ring) and delays.
TEST(DelayLine, BlockProcessingMatchesTheSampleExactModel)
{
    std::mt19937 random(7);
    for (std::uint32_t maxDelay : {1u, 7u, 99u, 256u}) {
        DSP::DelayLine line(maxDelay);
        std::vector<float> x;
        std::uniform_int_distribution<std::uint32_t> lengths(0, 3 * (maxDelay + 1));
        std::uniform_int_distribution<std::uint32_t> delays(0, maxDelay + 2);
        for (int block = 0; block < 300; ++block) {
            if (block % 3 == 0)
                line.setDelay(delays(random));
            const std::uint32_t delay = line.getDelay();
            const std::uint32_t n = lengths(random);
            const std::size_t start = x.size();
            for (std::uint32_t i = 0; i < n; ++i)
                x.push_back(static_cast<float>(start + i + 1));
            std::vector<float> out(n);
            line.process(std::span<const float>(x.data() + start, n), out);
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(out[i], delayed(x, start + i, delay)) << "max " << maxDelay << " block " << block << " i " << i;
            EXPECT_TRUE(line.isFresh());
        }
    }
}

TEST(DelayLine, InPlaceProcessingAtAConstantDelayMatchesTheModel)
{
    std::mt19937 random(11);
    for (std::uint32_t delay : {0u, 1u, 13u, 64u}) {
        DSP::DelayLine line(64);
        line.setDelay(delay);
        std::vector<float> x;
        std::uniform_int_distribution<std::uint32_t> lengths(0, 200);
        for (int block = 0; block < 100; ++block) {
            const std::uint32_t n = lengths(random);
            const std::size_t start = x.size();
            std::vector<float> samples(n);
            for (std::uint32_t i = 0; i < n; ++i)
                x.push_back(samples[i] = static_cast<float>(start + i + 1));
            line.processInPlace(n, samples.data());
            for (std::uint32_t i = 0; i < n; ++i)
                ASSERT_EQ(samples[i], delayed(x, start + i, delay)) << delay << " " << block << " " << i;
        }
        // Only the delayed path leaves the fresh state.
        EXPECT_EQ(line.isFresh(), delay == 0);
    }
}

TEST(DelayLine, AChangeAfterSampleProcessingCrossfadesOver127Samples)
{
    DSP::DelayLine line(100);
    line.setDelay(10);
    std::vector<float> x = ramp(400);
    std::size_t t = 0;
    EXPECT_EQ(line.processSample(x[t]), 0.0f);
    ++t;
    line.setDelay(20);
    EXPECT_TRUE(line.isDelayPending());
    EXPECT_EQ(line.getDelay(), 20u);
    for (int k = 1; k <= 127; ++k, ++t) {
        const float w = static_cast<float>(k) / 128.0f;
        const float expected = (1.0f - w) * delayed(x, t, 10) + w * delayed(x, t, 20);
        EXPECT_FLOAT_EQ(line.processSample(x[t]), expected) << k;
        EXPECT_EQ(line.getDelay(), 20u);
    }
    EXPECT_FALSE(line.isFading());
    for (int k = 0; k < 50; ++k, ++t)
        EXPECT_EQ(line.processSample(x[t]), delayed(x, t, 20));
}

TEST(DelayLine, RequestsDuringACrossfadeCollapseToTheLastOne)
{
    DSP::DelayLine line(100);
    line.setDelay(10);
    std::vector<float> x = ramp(600);
    std::size_t t = 0;
    line.processSample(x[t++]);
    line.setDelay(20);
    line.processSample(x[t++]); // the crossfade to 20 starts here
    EXPECT_TRUE(line.isFading());
    line.setDelay(30);
    line.setDelay(40);
    EXPECT_EQ(line.getDelay(), 40u);
    // The rest of the running crossfade, through the block path (per sample while fading).
    std::vector<float> block(x.begin() + t, x.begin() + t + 126);
    line.processInPlace(126, block.data());
    t += 126;
    EXPECT_FALSE(line.isFading());
    // The next sample starts the crossfade from 20 straight to 40; 30 never plays.
    for (int k = 1; k <= 127; ++k, ++t) {
        const float w = static_cast<float>(k) / 128.0f;
        EXPECT_FLOAT_EQ(line.processSample(x[t]), (1.0f - w) * delayed(x, t, 20) + w * delayed(x, t, 40)) << k;
    }
    EXPECT_EQ(line.processSample(x[t]), delayed(x, t, 40));
}

TEST(DelayLine, SettingTheCurrentDelayChangesNothing)
{
    DSP::DelayLine line(100);
    line.setDelay(10);
    line.processSample(1.0f);
    line.setDelay(10);
    EXPECT_FALSE(line.isDelayPending());
    EXPECT_FALSE(line.isFading());
    line.setDelay(101); // above the maximum
    EXPECT_EQ(line.getDelay(), 10u);
}

TEST(DelayLine, ClearDuringAPendingChangeSilencesAndTakesTheNewDelayAtOnce)
{
    DSP::DelayLine line(100);
    line.setDelay(10);
    for (int i = 0; i < 30; ++i)
        line.processSample(1.0f);
    line.setDelay(20);
    ASSERT_TRUE(line.isDelayPending());
    line.clear();
    EXPECT_EQ(line.getDelay(), 20u);
    EXPECT_TRUE(line.isFresh());
    const std::vector<float> in = ramp(40);
    std::vector<float> out(40);
    line.process(in, out);
    for (std::size_t t = 0; t < 40; ++t)
        EXPECT_EQ(out[t], delayed(in, t, 20)) << t;
    line.setDelay(5); // fresh: jumps
    EXPECT_FALSE(line.isDelayPending());
    EXPECT_EQ(line.getDelay(), 5u);
}

TEST(DelayLine, ALongBlockLeavesTheLastRingfulInOrderFromTheWritePosition)
{
    DSP::DelayLine line(99);
    line.setDelay(50);
    const std::vector<float> in = ramp(1000, 0.0f);
    std::vector<float> out(1000);
    line.process(in, out);
    for (std::size_t t = 0; t < 50; ++t)
        EXPECT_EQ(out[t], 0.0f);
    for (std::size_t t = 50; t < 1000; ++t)
        ASSERT_EQ(out[t], in[t - 50]);
    const std::vector<float>& ring = line.ring();
    ASSERT_EQ(ring.size(), 100u);
    for (std::size_t k = 0; k < 100; ++k)
        EXPECT_EQ(ring[(line.writePosition() + k) % 100], 900.0f + static_cast<float>(k)) << k;
}

TEST(DelayLine, ProcessingDoesNotAllocate)
{
    DSP::DelayLine line(512);
    line.setDelay(100);
    std::vector<float> in = ramp(1024), out(1024);
    vt_test::AllocationScope scope;
    for (std::uint32_t n : {1u, 100u, 511u, 513u, 1024u}) {
        line.process(std::span<const float>(in.data(), n), std::span<float>(out.data(), n));
        line.processInPlace(n, out.data());
        line.setDelay(n % 200);
    }
    EXPECT_EQ(scope.allocations(), 0);
}

// sox's "delay" effect pads the start with silence: the same signal, delayed by whole samples.
TEST(DelayLine, AgreesWithSoxDelay)
{
    const std::uint32_t delay = 37;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-0.9f, 0.9f);
    std::vector<float> in(3000);
    for (float& v : in)
        v = value(random);
    DSP::DelayLine line(100);
    line.setDelay(delay);
    std::vector<float> ours(in.size());
    std::size_t at = 0;
    for (std::size_t n : {10u, 200u, 37u, 1u, 512u, 2240u}) {
        line.process(std::span<const float>(in.data() + at, n), std::span<float>(ours.data() + at, n));
        at += n;
    }
    ASSERT_EQ(at, in.size());

    const std::string dir = testing::TempDir();
    const std::string inPath = dir + "delay_in.f32", outPath = dir + "delay_out.f32";
    std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(in.data()), in.size() * 4);
    const std::string command = "sox -t f32 -r 48000 -c 1 " + inPath + " -t f32 " + outPath + " delay " +
                                std::to_string(delay) + "s";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(outPath, std::ios::binary);
    std::vector<float> theirs(in.size() + delay);
    file.read(reinterpret_cast<char*>(theirs.data()), theirs.size() * 4);
    ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(theirs.size() * 4));
    for (std::size_t t = 0; t < in.size(); ++t)
        ASSERT_NEAR(ours[t], theirs[t], 1e-6) << t;
}

TEST(DeltaDelayBank, OneLinePerChannelAllSetTogether)
{
    maximizer_lite::DeltaDelayBank bank(2, 100);
    EXPECT_FALSE(bank.delta());
    EXPECT_EQ(bank.blockLimit(), 8192u);
    EXPECT_EQ(bank.numChannels(), 2u);
    EXPECT_EQ(bank.line(1).getMaxDelay(), 100u);
    bank.setDelay(5);
    EXPECT_EQ(bank.line(0).getDelay(), 5u);
    EXPECT_EQ(bank.line(1).getDelay(), 5u);
    EXPECT_EQ(bank.stateSize(), (8192u + 2) * 2 * 4 + 12);
}

} // namespace
