// The matched cabinet pro's impulse-response side: its state before any hand-over, the blend
// weights, conversion to the rack rate (length and level), the blend itself, and the hand-over
// slots, where the newest pair always reaches the conversion.

#include "components/cabinets/MatchedCabinetProResponses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

using OVN::AB::AudioBlock;
using OVN::DSP::MatchedCabinetProResponses;

namespace {

// A block of `channels` channels whose channel c holds value(c, j) at frame j.
template <class F>
void fillBlock(AudioBlock& block, uint32_t channels, uint32_t frames, F value)
{
    block.allocate(channels, frames);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t j = 0; j < frames; ++j)
            block.channel(c)[j] = value(c, j);
}

// What the convolution engine hands the renderer: two channels that grow on request.
struct Response {
    std::vector<float> data[2];
    int32_t channelCount() const { return 2; }
    float* channel(int32_t c) { return data[c].data(); }
    void resize(int32_t frames)
    {
        for (auto& d : data)
            d.resize(static_cast<size_t>(frames), 7.0f); // not cleared here: the renderer clears
    }
    uint32_t frameCount() const { return static_cast<uint32_t>(data[0].size()); }
};

void constantBlock(AudioBlock& block, uint32_t channels, uint32_t frames, float value)
{
    fillBlock(block, channels, frames, [value](uint32_t, uint32_t) { return value; });
}

} // namespace

TEST(MatchedCabinetProResponses, NewStateHoldsSixStereoPlaceholdersAndNoResponses)
{
    MatchedCabinetProResponses responses;
    EXPECT_FALSE(responses.hasResponses());
    EXPECT_FALSE(responses.isConverted());
    EXPECT_EQ(responses.responseRate(), 1.0f);
    EXPECT_EQ(responses.cabinetLevel(), 1.0f);
    EXPECT_EQ(responses.roomLevel(), 1.0f);
    EXPECT_EQ(responses.convertedLength(), 0);
    EXPECT_EQ(responses.cabinetRate(), 0.0f);
    EXPECT_EQ(responses.roomRate(), 0.0f);

    const AudioBlock* blocks[] = {&responses.slotCabinet(0), &responses.slotRoom(0),    &responses.slotCabinet(1),
                                  &responses.slotRoom(1),    &responses.convertedCabinet(), &responses.convertedRoom()};
    std::set<const float*> buffers;
    for (const AudioBlock* block : blocks) {
        EXPECT_EQ(block->channelCount(), 2u);
        EXPECT_EQ(block->frameCount(), 1u);
        EXPECT_EQ(block->layoutCode(), 2u);
        buffers.insert(block->channel(0));
        buffers.insert(block->channel(1));
    }
    EXPECT_EQ(buffers.size(), 12u) << "six distinct blocks";
    for (int slot = 0; slot < 2; ++slot) {
        EXPECT_FALSE(responses.isSlotBusy(slot));
        EXPECT_FALSE(responses.isSlotPending(slot));
    }

    Response out;
    EXPECT_EQ(responses.render(out, 0.2f), 1.0f) << "no responses: rate 1";
    EXPECT_EQ(out.frameCount(), 0u);
}

TEST(MatchedCabinetProResponses, BlendWeightsFollowTheCrossFade)
{
    MatchedCabinetProResponses responses;
    AudioBlock one;
    constantBlock(one, 2, 4, 1.0f);
    responses.handOver(one, 48000.0f, one, 48000.0f);
    EXPECT_NEAR(responses.cabinetLevel(), 0.1258925f, 1e-7f) << "-18 dB";
    EXPECT_NEAR(responses.roomLevel(), 0.0446684f, 1e-7f) << "-27 dB";
    const struct {
        float x, cabinet, room;
    } cases[] = {
        {0.0f, 0.1258925f, 0.0f},
        {0.2f, 0.1258925f, 0.2f * 0.0446684f},
        {0.5f, 0.1258925f, 0.5f * 0.0446684f},
        {0.75f, 0.5f * 0.1258925f, 0.75f * 0.0446684f},
        {1.0f, 0.0f, 0.0446684f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(responses.cabinetWeight(c.x), c.cabinet, 1e-7f) << c.x;
        EXPECT_NEAR(responses.roomWeight(c.x), c.room, 1e-7f) << c.x;
    }
}

TEST(MatchedCabinetProResponses, ConversionStretchesAndScalesByTheRateRatio)
{
    constexpr uint32_t kFrames = 4410;
    const struct {
        float from, to;
    } cases[] = {{44100.0f, 96000.0f}, {96000.0f, 48000.0f}, {48000.0f, 48000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        MatchedCabinetProResponses responses;
        AudioBlock cabinet, room;
        constantBlock(cabinet, 2, kFrames, 1.0f);
        constantBlock(room, 2, kFrames / 2, 0.5f);
        ASSERT_EQ(responses.handOver(cabinet, c.from, room, c.from), MatchedCabinetProResponses::HandOver::Taken);
        EXPECT_FALSE(responses.isConverted());
        ASSERT_TRUE(responses.convert(c.to));
        EXPECT_TRUE(responses.isConverted());
        EXPECT_EQ(responses.responseRate(), c.to);

        const double ratio = double(c.to) / c.from;
        const AudioBlock& converted = responses.convertedCabinet();
        EXPECT_NEAR(converted.frameCount(), kFrames * ratio, 2.0 + 16.0 * ratio);
        EXPECT_EQ(responses.convertedLength(), static_cast<int32_t>(converted.frameCount()))
            << "the longer of the two";
        // In the middle, away from the filter's edges, a constant 1 becomes from / to.
        const uint32_t middle = converted.frameCount() / 2;
        for (uint32_t ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(converted.channel(ch)[middle], c.from / c.to, 2e-3) << ch;
        EXPECT_NEAR(responses.convertedRoom().channel(0)[responses.convertedRoom().frameCount() / 2],
                    0.5 * c.from / c.to, 2e-3);
        EXPECT_FALSE(responses.convert(c.to)) << "converted once per hand-over";
        EXPECT_EQ(responses.convertedLength(), static_cast<int32_t>(converted.frameCount()));
    }
}

TEST(MatchedCabinetProResponses, RenderBlendsCabinetAndRoom)
{
    MatchedCabinetProResponses responses;
    AudioBlock cabinet, room;
    fillBlock(cabinet, 2, 64, [](uint32_t c, uint32_t j) { return c == 0 ? 1.0f + j : -1.0f; });
    constantBlock(room, 2, 100, 2.0f);
    responses.handOver(cabinet, 48000.0f, room, 48000.0f);
    responses.convert(48000.0f);
    const float cabinetLevel = 0.1258925f, roomLevel = 0.0446684f;
    for (float x : {0.0f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(x);
        Response out;
        out.resize(3);
        EXPECT_EQ(responses.render(out, x), 48000.0f);
        ASSERT_EQ(out.frameCount(), 100u) << "the common length";
        const float cw = (x <= 0.5f ? 1.0f : 2.0f * (1.0f - x)) * cabinetLevel;
        const float rw = x * roomLevel;
        for (uint32_t j : {0u, 10u, 63u, 64u, 99u}) {
            const float left = (j < 64 ? (1.0f + j) * cw : 0.0f) + 2.0f * rw;
            const float right = (j < 64 ? -cw : 0.0f) + 2.0f * rw;
            EXPECT_NEAR(out.data[0][j], left, 1e-5f) << j;
            EXPECT_NEAR(out.data[1][j], right, 1e-5f) << j;
        }
    }
}

TEST(MatchedCabinetProResponses, MonoResponsesPlayOnBothSides)
{
    MatchedCabinetProResponses responses;
    AudioBlock cabinet, room;
    fillBlock(cabinet, 1, 8, [](uint32_t, uint32_t j) { return float(j); });
    constantBlock(room, 1, 8, 3.0f);
    responses.handOver(cabinet, 48000.0f, room, 48000.0f);
    for (int slot = 0; slot < 2; ++slot)
        if (responses.isSlotPending(slot)) {
            const AudioBlock& held = responses.slotCabinet(slot);
            ASSERT_EQ(held.channelCount(), 2u);
            for (uint32_t j = 0; j < 8; ++j)
                EXPECT_EQ(held.channel(1)[j], float(j));
            EXPECT_EQ(responses.slotRoom(slot).channel(1)[7], 3.0f);
        }
}

TEST(MatchedCabinetProResponses, TheNewestHandOverIsWhatGetsConverted)
{
    MatchedCabinetProResponses responses;
    AudioBlock first, second, third;
    constantBlock(first, 2, 16, 1.0f);
    constantBlock(second, 2, 16, 2.0f);
    constantBlock(third, 2, 16, 3.0f);

    // Converted at once, then a new cabinet arrives: it is converted too.
    responses.handOver(first, 48000.0f, first, 48000.0f);
    ASSERT_TRUE(responses.convert(48000.0f));
    EXPECT_EQ(responses.convertedCabinet().channel(0)[5], 1.0f);
    responses.handOver(second, 48000.0f, second, 48000.0f);
    ASSERT_TRUE(responses.convert(48000.0f));
    EXPECT_EQ(responses.convertedCabinet().channel(0)[5], 2.0f);

    // Two pairs wait (one per slot): the later one wins whichever slot it went into.
    responses.handOver(third, 48000.0f, third, 48000.0f);
    responses.handOver(first, 48000.0f, first, 48000.0f);
    ASSERT_TRUE(responses.convert(48000.0f));
    EXPECT_EQ(responses.convertedCabinet().channel(0)[5], 1.0f);
    EXPECT_FALSE(responses.convert(48000.0f)) << "the older pair is superseded";

    // A rate change converts the newest pair again.
    ASSERT_TRUE(responses.invalidateForRate());
    EXPECT_FALSE(responses.isConverted());
    ASSERT_TRUE(responses.convert(96000.0f));
    EXPECT_NEAR(responses.convertedCabinet().channel(0)[responses.convertedCabinet().frameCount() / 2], 0.5f, 1e-2f);
}

TEST(MatchedCabinetProResponses, LastPairWinsWhileAnotherThreadConverts)
{
    // The user-interface thread hands pairs over while the preparing thread converts; when
    // both settle, one more conversion brings the last pair, never an older one.
    MatchedCabinetProResponses responses;
    constexpr int kPairs = 200;
    std::vector<AudioBlock> pairs(kPairs);
    for (int i = 0; i < kPairs; ++i)
        constantBlock(pairs[i], 2, 32, float(i + 1));
    std::atomic<bool> done{false};
    std::thread converter([&] {
        while (!done.load())
            responses.convert(48000.0f);
    });
    int deferred = 0;
    for (int i = 0; i < kPairs; ++i)
        deferred += responses.handOver(pairs[i], 48000.0f, pairs[i], 48000.0f)
                    == MatchedCabinetProResponses::HandOver::Deferred;
    done = true;
    converter.join();
    responses.convert(48000.0f);
    EXPECT_FALSE(responses.hasDeferred());
    EXPECT_EQ(responses.convertedCabinet().channel(0)[3], float(kPairs)) << deferred << " pairs were kept back";
    EXPECT_EQ(responses.convertedRoom().channel(1)[31], float(kPairs));
}
