#include "dsp/resampler/Resampler.h"

#include "support/FakeAudioBlock.h"
#include "support/ResamplerRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using OVN::DSP::Resampler;
using Kind = Resampler::Kind;
using vt_test::convertInBlocks;
using vt_test::convertOnce;
using vt_test::FakeAudioBlock;
using vt_test::Signal;

namespace {

struct SetupCase {
    float inRate;
    float outRate;
    Kind kind;
    uint32_t factor;
    uint32_t stepInt;
    float stepNum;
    float stepDen;
    uint32_t latency;
    uint32_t taps;
};

// Rate pairs the system meets: the engine's rack rates, oversampling pairs, file rates.
const SetupCase kSetupCases[] = {
    {44100, 44100, Kind::Copy, 0, 1, 0, 44100, 0, 0},
    {44100, 88200, Kind::Upsample2x, 2, 0, 1, 2, 8, 0},
    {88200, 44100, Kind::Downsample2x, 2, 2, 0, 44100, 16, 0},
    {44100, 176400, Kind::Upsample, 4, 0, 1, 4, 8, 0},
    {192000, 48000, Kind::Downsample, 4, 4, 0, 48000, 32, 0},
    {32000, 96000, Kind::Upsample, 3, 0, 1, 3, 8, 0},
    {44100, 48000, Kind::Arbitrary, 0, 0, 44100, 48000, 4, 8},
    {48000, 44100, Kind::Arbitrary, 0, 1, 3900, 44100, 4, 9},
    {192000, 88200, Kind::Arbitrary, 0, 2, 15600, 88200, 9, 18},
    {22050, 96000, Kind::Arbitrary, 0, 0, 22050, 96000, 4, 8},
};

TEST(Resampler, SetupPicksTheKindStepsAndLatency)
{
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate);
        Resampler r;
        EXPECT_EQ(r.kind(), Kind::None);
        r.setup(c.inRate, c.outRate, 2, 2);
        EXPECT_EQ(r.kind(), c.kind);
        EXPECT_EQ(r.factor(), c.factor);
        EXPECT_EQ(r.stepInt(), c.stepInt);
        EXPECT_EQ(r.stepNum(), c.stepNum);
        EXPECT_EQ(r.stepDen(), c.stepDen);
        EXPECT_EQ(r.latencySamples(), c.latency);
        EXPECT_EQ(r.taps(), c.taps);
        EXPECT_EQ(r.pending(), 1);
        EXPECT_EQ(r.phase(), 0.0f);
        EXPECT_FLOAT_EQ(r.ratio(), c.outRate / c.inRate);
        // Right after setup a block of I frames gives ceil(I * ratio) frames.
        for (uint32_t frames : {1u, 64u, 441u, 512u})
            EXPECT_EQ(r.outputFramesFor(frames),
                      static_cast<uint32_t>(std::ceil(frames * static_cast<double>(c.outRate) / c.inRate)));
    }
}

TEST(Resampler, ReleaseAndUnusableRatesLeaveNothingSetUp)
{
    Resampler r;
    r.setup(44100, 88200, 2, 2);
    r.release();
    EXPECT_EQ(r.kind(), Kind::None);
    EXPECT_EQ(r.channelCount(), 0u);
    EXPECT_EQ(r.inRate(), 0.0f);
    EXPECT_EQ(r.outputFramesFor(100), 0u);
    // The same rates set up again after release build again.
    r.setup(44100, 88200, 2, 2);
    EXPECT_EQ(r.kind(), Kind::Upsample2x);

    for (auto [in, out] : {std::pair{0.0f, 48000.0f}, {-44100.0f, 48000.0f}, {44100.0f, NAN}, {INFINITY, 48000.0f}}) {
        Resampler bad;
        bad.setup(in, out, 2, 2);
        EXPECT_EQ(bad.kind(), Kind::None) << in << " -> " << out;
        float buffer[4] = {1, 2, 3, 4};
        float* channels[2] = {buffer, buffer};
        bad.process(channels, 4, channels, 4, 2);  // converts nothing, touches nothing
        EXPECT_EQ(buffer[3], 4.0f);
    }
}

TEST(Resampler, EqualRatesCopyUnchanged)
{
    Resampler r;
    r.setup(48000, 48000, 2, 2);
    const Signal a = vt_test::noise(100, 1);
    const Signal b = vt_test::noise(100, 2);
    Signal outA(100), outB(100);
    const float* in[] = {a.data(), b.data()};
    float* out[] = {outA.data(), outB.data()};
    r.process(in, 100, out, 100, 2);
    EXPECT_EQ(outA, a);
    EXPECT_EQ(outB, b);
    EXPECT_EQ(r.latencySamples(), 0u);
    EXPECT_EQ(r.outputFramesFor(100), 100u);

    FakeAudioBlock blockIn(2, 32), blockOut(2, 32);
    r.processBuffer(blockIn, blockOut);
    EXPECT_EQ(blockOut.copies, 1);
}

struct ImpulseCase {
    float inRate;
    float outRate;
    uint32_t peakAt;  // output index of the impulse
    float peak;
};

TEST(Resampler, WholeFactorsDelayAnImpulseByEightInputSamples)
{
    // Up by F: the impulse comes out 8F output samples later, with zeros at the other
    // multiples of F. Down by F: 1/F exactly 8 output samples later, zeros everywhere else.
    const ImpulseCase cases[] = {
        {44100, 88200, 16, 1.0f},
        {44100, 176400, 32, 1.0f},
        {88200, 44100, 8, 0.5f},
        {192000, 48000, 8, 0.25f},
    };
    for (const ImpulseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate);
        Signal impulse(256, 0.0f);
        impulse[0] = 1.0f;
        for (int pass = 0; pass < 2; ++pass) {
            Resampler r;
            r.setup(c.inRate, c.outRate, 1, 2);
            if (pass == 1) {
                // After clear the converter is where setup left it.
                convertInBlocks(r, {vt_test::noise(77, 3)}, {13});
                r.clear();
            }
            const Signal y = convertInBlocks(r, {impulse}, {64})[0];
            ASSERT_EQ(y.size(), static_cast<size_t>(256 * c.outRate / c.inRate));
            const uint32_t factor = c.outRate > c.inRate ? static_cast<uint32_t>(c.outRate / c.inRate) : 1;
            for (uint32_t n = 0; n < y.size(); ++n) {
                if (n == c.peakAt) {
                    EXPECT_EQ(y[n], c.peak);
                } else if (n % factor == 0) {
                    EXPECT_EQ(y[n], 0.0f) << "at " << n;
                }
            }
        }
    }
}

TEST(Resampler, ConstantInputGivesConstantOutput)
{
    struct Case {
        float inRate;
        float outRate;
        int32_t quality;
        double tolerance;
    };
    const Case cases[] = {
        {44100, 88200, 2, 1e-3},  {88200, 44100, 2, 1e-3},  {44100, 176400, 2, 1e-3},
        {192000, 48000, 2, 1e-3}, {48000, 144000, 2, 1e-3}, {144000, 48000, 2, 1e-3},
        {44100, 48000, 2, 1e-3},  {48000, 44100, 2, 1e-3},  {192000, 44100, 2, 1e-3},
        // The cubic kernels sum to one exactly at every phase when converting up.
        {44100, 48000, 0, 1e-6},  {44100, 48000, 1, 1e-6},  {22050, 96000, 0, 1e-6},
        {22050, 96000, 1, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << " quality " << c.quality);
        const float level = 0.75f;
        const Signal y = convertOnce(c.inRate, c.outRate, Signal(2000, level), c.quality, {100, 37, 1});
        // Skip the first outputs while the history fills (latency plus filter length).
        const size_t settled = static_cast<size_t>(40 * c.outRate / c.inRate) + 40;
        for (size_t n = settled; n < y.size(); ++n)
            ASSERT_NEAR(y[n], level, level * c.tolerance) << "at " << n;
    }
}

// Rate pairs over every kind, for the checks that hold for all of them.
const std::pair<float, float> kEveryKind[] = {
    {44100, 44100}, {44100, 88200}, {88200, 44100}, {44100, 176400}, {192000, 48000},
    {44100, 48000}, {48000, 44100}, {192000, 88200}, {32000, 96000}, {96000, 32000},
};

TEST(Resampler, BlockSizesChangeNothingButTheSplit)
{
    // Whatever the block sizes, the counts the state gives add up to the one-call count and
    // the output is the one-call output: no input sample is lost or read twice.
    const Signal a = vt_test::noise(3001, 11);
    const Signal b = vt_test::sineWave(997, 44100, 3001);
    const std::vector<std::vector<uint32_t>> splits = {{1}, {2, 3}, {7, 64, 5, 1}, {512}, {441, 17}};
    for (auto [inRate, outRate] : kEveryKind) {
        SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate);
        Resampler whole;
        whole.setup(inRate, outRate, 2, 2);
        const uint32_t expected = whole.outputFramesFor(3001);
        const std::vector<Signal> once = convertInBlocks(whole, {a, b}, {3001});
        for (const auto& split : splits) {
            Resampler r;
            r.setup(inRate, outRate, 2, 2);
            std::vector<uint32_t> counts;
            const std::vector<Signal> pieces = convertInBlocks(r, {a, b}, split, &counts);
            uint32_t sum = 0;
            for (uint32_t n : counts)
                sum += n;
            EXPECT_EQ(sum, expected);
            EXPECT_LE(std::fabs(sum - 3001.0 * outRate / inRate), 1.0);
            EXPECT_EQ(pieces[0], once[0]);
            EXPECT_EQ(pieces[1], once[1]);
        }
    }
}

TEST(Resampler, SkipAdvancesTheStateAsProcessingWould)
{
    const std::vector<uint32_t> blocks = {64, 1, 33, 512, 7, 100, 3};
    for (auto [inRate, outRate] : kEveryKind) {
        SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate);
        Resampler processed, skipped;
        processed.setup(inRate, outRate, 1, 2);
        skipped.setup(inRate, outRate, 1, 2);
        for (uint32_t frames : blocks) {
            const uint32_t outFrames = skipped.outputFramesFor(frames);
            ASSERT_EQ(processed.outputFramesFor(frames), outFrames);
            Signal in(frames, 0.25f), out(outFrames);
            const float* inPointers[] = {in.data()};
            float* outPointers[] = {out.data()};
            processed.process(inPointers, frames, outPointers, outFrames, 1);
            skipped.skip(frames, outFrames);
            // Both name the same next output; their phase may differ by a whole step when the
            // processed one stands exactly on an input sample.
            for (uint32_t next : {1u, 10u, 1000u})
                EXPECT_EQ(processed.outputFramesFor(next), skipped.outputFramesFor(next));
        }
    }
}

TEST(Resampler, ProcessWithoutChannelsOnlyAdvancesTheState)
{
    Resampler r, reference;
    r.setup(44100, 48000, 0, 2);
    reference.setup(44100, 48000, 0, 2);
    r.process(nullptr, 512, nullptr, r.outputFramesFor(512), 0);
    reference.skip(512, reference.outputFramesFor(512));
    EXPECT_EQ(r.pending(), reference.pending());
    EXPECT_EQ(r.phase(), reference.phase());
}

TEST(Resampler, AnotherQualityAloneKeepsKernelAndHistory)
{
    const Signal x = vt_test::noise(1000, 5);
    Resampler kept, reference;
    kept.setup(44100, 48000, 1, 2);
    reference.setup(44100, 48000, 1, 2);
    const Signal head(x.begin(), x.begin() + 500), tail(x.begin() + 500, x.end());
    EXPECT_EQ(convertInBlocks(kept, {head}, {64})[0], convertInBlocks(reference, {head}, {64})[0]);
    kept.setup(44100, 48000, 1, 0);
    EXPECT_EQ(kept.taps(), 8u);
    EXPECT_EQ(convertInBlocks(kept, {tail}, {64})[0], convertInBlocks(reference, {tail}, {64})[0]);
}

TEST(Resampler, NullChannelsReadSilenceAndWriteNothing)
{
    for (auto [inRate, outRate] : kEveryKind) {
        SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate);
        Resampler r, reference;
        r.setup(inRate, outRate, 2, 2);
        reference.setup(inRate, outRate, 2, 2);
        const uint32_t outFrames = r.outputFramesFor(300);
        const Signal zeros(300, 0.0f), x = vt_test::noise(300, 8);
        Signal got(outFrames, 9.0f), want(outFrames, 9.0f), spare(outFrames);
        const float* in[] = {nullptr, x.data()};
        float* out[] = {got.data(), nullptr};
        r.process(in, 300, out, outFrames, 2);
        const float* referenceIn[] = {zeros.data(), x.data()};
        float* referenceOut[] = {want.data(), spare.data()};
        reference.process(referenceIn, 300, referenceOut, outFrames, 2);
        EXPECT_EQ(got, want);
        EXPECT_EQ(r.outputFramesFor(64), reference.outputFramesFor(64));
    }
}

TEST(Resampler, OutputsTheInputCannotServeAreSilentAndLoseNothing)
{
    // Asking for more outputs than the input serves writes zeros for the rest, and the next
    // call carries on where the input ran out.
    const Signal x = vt_test::noise(400, 21);
    for (auto [inRate, outRate] : kEveryKind) {
        if (inRate == outRate)
            continue;
        SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate);
        const Signal once = convertOnce(inRate, outRate, x);
        Resampler r;
        r.setup(inRate, outRate, 1, 2);
        const uint32_t served = r.outputFramesFor(200);
        Signal first(served + 5, 7.0f);
        const float* in[] = {x.data()};
        float* out[] = {first.data()};
        r.process(in, 200, out, served + 5, 1);
        for (uint32_t n = 0; n < served; ++n)
            ASSERT_EQ(first[n], once[n]);
        for (uint32_t n = served; n < served + 5; ++n)
            EXPECT_EQ(first[n], 0.0f);
        const uint32_t rest = r.outputFramesFor(200);
        EXPECT_EQ(served + rest, once.size());
        Signal second(rest);
        const float* in2[] = {x.data() + 200};
        float* out2[] = {second.data()};
        r.process(in2, 200, out2, rest, 1);
        EXPECT_TRUE(std::equal(second.begin(), second.end(), once.begin() + served));
    }
}

TEST(Resampler, DecimatorHoldsACompletedGroupForTheNextCall)
{
    // A group completed when the call has no output frame left comes out first next time.
    const Signal x = vt_test::noise(64, 4);
    const Signal once = convertOnce(88200, 44100, x);
    Resampler r;
    r.setup(88200, 44100, 1, 2);
    Signal first(2), second(31);
    const float* in[] = {x.data()};
    float* out[] = {first.data()};
    r.process(in, 3, out, 1, 1);  // inputs 0 and 1..2 complete two groups; one output frame
    EXPECT_EQ(r.pending(), 0);
    EXPECT_EQ(first[0], once[0]);
    EXPECT_EQ(r.outputFramesFor(61), 31u);
    const float* in2[] = {x.data() + 3};
    float* out2[] = {second.data()};
    r.process(in2, 61, out2, 31, 1);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), once.begin() + 1));
}

// ---- Blocks ------------------------------------------------------------------------------

void fill(FakeAudioBlock& block, uint32_t seed)
{
    // Into the existing buffers: the block's channel pointers point at them.
    for (size_t c = 0; c < block.buffers.size(); ++c) {
        const Signal x = vt_test::noise(block.frames, seed + static_cast<uint32_t>(c));
        std::copy(x.begin(), x.end(), block.buffers[c].begin());
    }
}

TEST(Resampler, SilentChannelRestartsFromSilence)
{
    for (auto [inRate, outRate] : kEveryKind) {
        if (inRate == outRate)
            continue;
        SCOPED_TRACE(testing::Message() << inRate << " -> " << outRate);
        Resampler r, continuous, fresh;
        r.setup(inRate, outRate, 2, 2);
        continuous.setup(inRate, outRate, 1, 2);
        fresh.setup(inRate, outRate, 1, 2);

        FakeAudioBlock in(2, 96);
        auto convert = [&](uint32_t seed) {
            fill(in, seed);
            FakeAudioBlock out(2, r.outputFramesFor(96));
            for (auto& buffer : out.buffers)
                std::fill(buffer.begin(), buffer.end(), 5.0f);
            r.processBuffer(in, out);
            return out;
        };
        auto single = [&](Resampler& one, const Signal& x) { return convertInBlocks(one, {x}, {96})[0]; };

        FakeAudioBlock out = convert(1);
        EXPECT_EQ(out.buffers[0], single(continuous, in.buffers[0]));
        single(fresh, vt_test::noise(96, 99));  // keep the frame state in step with the others

        in.silent[1] = true;
        out = convert(2);
        EXPECT_EQ(out.buffers[0], single(continuous, in.buffers[0]));
        EXPECT_FALSE(out.peakValid[0]);
        // The silent channel's output is left alone and its peak stays valid.
        EXPECT_EQ(out.buffers[1], Signal(out.frames, 5.0f));
        EXPECT_TRUE(out.peakValid[1]);
        single(fresh, Signal(96, 0.0f));  // a history of silence only, frame state in step

        in.silent[1] = false;
        out = convert(3);
        EXPECT_EQ(out.buffers[0], single(continuous, in.buffers[0]));
        EXPECT_EQ(out.buffers[1], single(fresh, in.buffers[1]));
    }
}

TEST(Resampler, BlocksWithoutAudioOnlyAdvanceTheState)
{
    struct Case {
        const char* name;
        void (*prepare)(FakeAudioBlock&);
    };
    const Case cases[] = {
        {"all silent", [](FakeAudioBlock& b) { b.allSilent = true; }},
        {"no channel pointers", [](FakeAudioBlock& b) { b.noPointers = true; }},
        {"every channel silent", [](FakeAudioBlock& b) { b.silent.assign(b.silent.size(), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resampler r, reference;
        r.setup(44100, 48000, 2, 2);
        reference.setup(44100, 48000, 2, 2);
        FakeAudioBlock in(2, 100);
        c.prepare(in);
        FakeAudioBlock out(2, r.outputFramesFor(100));
        out.ranges[0] = {3, 4};
        r.processBuffer(in, out);
        reference.skip(100, out.frames);
        EXPECT_EQ(r.pending(), reference.pending());
        EXPECT_EQ(r.phase(), reference.phase());
        EXPECT_EQ(out.ranges[0], std::make_pair(3, 4));  // nothing converted, nothing carried
        EXPECT_TRUE(out.peakValid[0]);
    }
}

TEST(Resampler, NullChannelPointerInABlockReadsSilence)
{
    Resampler r, reference;
    r.setup(44100, 88200, 1, 2);
    reference.setup(44100, 88200, 1, 2);
    FakeAudioBlock in(1, 64);
    in.pointers[0] = nullptr;
    FakeAudioBlock out(1, 128);
    std::fill(out.buffers[0].begin(), out.buffers[0].end(), 3.0f);
    r.processBuffer(in, out);
    EXPECT_EQ(out.buffers[0], convertInBlocks(reference, {Signal(64, 0.0f)}, {64})[0]);
}

TEST(Resampler, RangeListFollowsTheConversion)
{
    Resampler r;
    r.setup(44100, 88200, 1, 2);
    FakeAudioBlock in(1, 64), out(1, 128);
    in.offset = 100;
    in.rangeValue = 2.5;
    const std::pair<int32_t, int32_t> entries[] = {{90, 10}, {100, 7}, {130, 3}, {164, 5}, {165, 1}, {120, 2147483000}};
    for (size_t i = 0; i < std::size(entries); ++i)
        in.ranges[i] = entries[i];
    out.ranges[7] = {1, 1};  // stale entry of the output: cleared
    r.processBuffer(in, out);
    EXPECT_EQ(out.rangeValue, 5.0);
    EXPECT_EQ(out.ranges[0], std::make_pair(100, 14));
    EXPECT_EQ(out.ranges[1], std::make_pair(130, 6));
    EXPECT_EQ(out.ranges[2], std::make_pair(164, 10));
    EXPECT_EQ(out.ranges[3], std::make_pair(120, 2147483647));  // scaled length held in range
    for (int i = 4; i < 16; ++i)
        EXPECT_EQ(out.ranges[i].first, FakeAudioBlock::kEnd);

    // Down by 2 halves the lengths, rounding to nearest; an end marker stops the list.
    Resampler down;
    down.setup(88200, 44100, 1, 2);
    FakeAudioBlock in2(1, 64), out2(1, 32);
    in2.ranges[0] = {10, 5};
    in2.ranges[1] = {FakeAudioBlock::kEnd, 0};
    in2.ranges[2] = {20, 8};
    down.processBuffer(in2, out2);
    EXPECT_EQ(out2.ranges[0], std::make_pair(10, 3));
    EXPECT_EQ(out2.ranges[1].first, FakeAudioBlock::kEnd);
}

TEST(Resampler, BlockListsNumberChannelsAcrossTheList)
{
    Resampler r, reference;
    r.setup(48000, 96000, 3, 2);
    reference.setup(48000, 96000, 3, 2);
    FakeAudioBlock inA(2, 50), inB(1, 50), outA(2, 100), outB(1, 100);
    fill(inA, 30);
    fill(inB, 40);
    inA.ranges[0] = {0, 10};
    const FakeAudioBlock* ins[] = {&inA, &inB};
    FakeAudioBlock* outs[] = {&outA, &outB};
    r.processBuffers<FakeAudioBlock>(ins, outs);
    const std::vector<Signal> want = convertInBlocks(reference, {inA.buffers[0], inA.buffers[1], inB.buffers[0]}, {50});
    EXPECT_EQ(outA.buffers[0], want[0]);
    EXPECT_EQ(outA.buffers[1], want[1]);
    EXPECT_EQ(outB.buffers[0], want[2]);
    EXPECT_EQ(outA.ranges[0], std::make_pair(0, 20));

    // Equal rates copy block i into block i.
    Resampler copy;
    copy.setup(48000, 48000, 3, 2);
    copy.processBuffers<FakeAudioBlock>(ins, outs);
    EXPECT_EQ(outA.copies, 1);
    EXPECT_EQ(outB.copies, 1);
    EXPECT_EQ(outB.buffers[0], inB.buffers[0]);
}

} // namespace
