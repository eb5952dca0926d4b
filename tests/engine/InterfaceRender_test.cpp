// A host pushes blocks of varying sizes through the interface into a fake instrument that runs
// at 88.2 or 96 kHz: with the host at that rate the audio passes unchanged, otherwise it equals
// the up and down converters run on their own; events split the instrument's block.
#include "engine/ab/InterfaceBase.h"

#include "dsp/resampler/Resampler.h"
#include "support/EngineTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace OVN::AB;
using EngineTest::FakeInstrument;
using EngineTest::HostBuffers;
using EngineTest::Span;
using EngineTest::TestHost;
using OVN::DSP::Resampler;

namespace {

constexpr uint32_t kChannels = 2;
constexpr uint32_t kBlockSizes[] = {64, 1, 511, 128, 1024, 37, 256, 2048, 3, 100, 441, 480};

// Deterministic test audio: a sine per channel plus a little noise.
struct Signal {
    uint32_t state = 12345;
    uint64_t frame = 0;
    void fill(HostBuffers& buffers, uint32_t frames) {
        for (uint32_t f = 0; f < frames; ++f, ++frame) {
            for (uint32_t c = 0; c < buffers.channels.size(); ++c) {
                state = state * 1664525u + 1013904223u;
                const float noise = float(int32_t(state >> 8) % 1000) / 20000.0f;
                buffers.channels[c][f] = 0.6f * std::sin(0.01f * float(frame) * float(c + 1)) + noise;
            }
        }
    }
};

struct RateCase {
    uint32_t hostRate;
    uint32_t internalRate;
};

class InterfaceRender : public testing::TestWithParam<RateCase> {
protected:
    TestHost host{kChannels, kChannels};
    FakeInstrument* fake = nullptr;

    void SetUp() override {
        fake = &host.attachFake();
        fake->followRateFamily = true;
        ASSERT_TRUE(host.start());
        // The host announces its rate once the plug-in is set up.
        host.setHostSampleRate(GetParam().hostRate);
        ASSERT_EQ(host.internalSampleRate(), GetParam().internalRate);
        ASSERT_EQ(host.isConversionActive(), GetParam().hostRate != GetParam().internalRate);
    }
};

TEST_P(InterfaceRender, PassThroughEqualsTheConverterPairOrTheInput) {
    const RateCase rates = GetParam();
    const bool converting = rates.hostRate != rates.internalRate;
    Resampler up;
    Resampler down;
    up.setup(float(rates.hostRate), float(rates.internalRate), kChannels, InterfaceBase::kConverterQuality);
    down.setup(float(rates.internalRate), float(rates.hostRate), kChannels, InterfaceBase::kConverterQuality);

    Signal signal;
    for (int round = 0; round < 3; ++round) {
        for (uint32_t frames : kBlockSizes) {
            HostBuffers in(kChannels, frames), out(kChannels, frames), expected(kChannels, frames);
            signal.fill(in, frames);
            host.render(in.data(), out.data(), frames, rates.hostRate);
            if (converting) {
                const uint32_t internalFrames = up.outputFramesFor(frames);
                EXPECT_EQ(host.internalFrameCount(), internalFrames);
                EXPECT_EQ(fake->lastFrames, internalFrames);
                HostBuffers middle(kChannels, internalFrames);
                up.process(in.data(), frames, middle.data(), internalFrames, kChannels);
                down.process(middle.data(), internalFrames, expected.data(), frames, kChannels);
            } else {
                EXPECT_EQ(fake->lastFrames, frames);
                expected.channels = in.channels;
            }
            for (uint32_t c = 0; c < kChannels; ++c)
                ASSERT_EQ(std::memcmp(out.channels[c].data(), expected.channels[c].data(), frames * sizeof(float)), 0)
                    << "round " << round << " block " << frames << " channel " << c;
        }
    }
}

TEST_P(InterfaceRender, BypassCopiesTheInputSampleExactly) {
    host.bypass = true;
    Signal signal;
    for (uint32_t frames : kBlockSizes) {
        HostBuffers in(kChannels, frames), out(kChannels, frames);
        signal.fill(in, frames);
        host.render(in.data(), out.data(), frames, GetParam().hostRate);
        EXPECT_EQ(out.channels, in.channels);
    }
    EXPECT_EQ(fake->processCalls, 0);
}

TEST_P(InterfaceRender, EventsSplitTheBlockAtTheirInternalFrames) {
    const RateCase rates = GetParam();
    const uint32_t scale = rates.internalRate / rates.hostRate; // 1 or 2
    constexpr uint32_t kFrames = 256;
    host.transport.flags = TransportInfo::kPlaying | TransportInfo::kTempoAndSignatureValid;
    host.transport.tempo = 140.0f;
    host.addMidi(100, 0x80, 60, 0);
    host.addMidi(10, 0x90, 60, 100);
    host.addMidi(30, 0xF8, 0, 0); // system messages are not events
    host.queueParameterChange(4, 0.75f, 50);

    HostBuffers in(kChannels, kFrames), out(kChannels, kFrames);
    fake->clearRecords();
    host.render(in.data(), out.data(), kFrames, rates.hostRate);

    const uint32_t total = kFrames * scale;
    const std::vector<std::pair<uint32_t, uint32_t>> expectedSpans = {
        {0, 10 * scale}, {10 * scale, 40 * scale}, {50 * scale, 50 * scale}, {100 * scale, total - 100 * scale}};
    ASSERT_EQ(fake->spanCount, expectedSpans.size());
    for (size_t i = 0; i < expectedSpans.size(); ++i) {
        EXPECT_EQ(fake->spans[i].start, expectedSpans[i].first) << i;
        EXPECT_EQ(fake->spans[i].length, expectedSpans[i].second) << i;
    }

    struct Expected {
        uint32_t frame;
        uint32_t type;
    };
    const Expected events[] = {
        {0, TimedEvent::kTempo}, {10 * scale, TimedEvent::kMidi}, {50 * scale, TimedEvent::kParameterChange},
        {100 * scale, TimedEvent::kMidi}};
    ASSERT_EQ(fake->handledCount, std::size(events));
    for (size_t i = 0; i < std::size(events); ++i) {
        EXPECT_EQ(fake->handled[i].frame, events[i].frame) << i;
        EXPECT_EQ(fake->handled[i].event.frame, events[i].frame) << i;
        EXPECT_EQ(fake->handled[i].event.type, events[i].type) << i;
    }
    EXPECT_EQ(fake->handled[0].event.tempo(), 140.0f);
    EXPECT_EQ(fake->handled[1].event.midiMessage(), 0x20903C64u);
    EXPECT_EQ(fake->handled[1].event.midiSourceTag(), -1);
    EXPECT_EQ(fake->handled[2].event.parameterIndex(), 4u);
    EXPECT_EQ(fake->handled[2].event.parameterValue(), 0.75f);

    // The clock counted the block in internal frames; the list is empty for the next block.
    EXPECT_EQ(host.clock()->frameCount(), total);
    EXPECT_TRUE(host.clock()->isPlaying());
    EXPECT_EQ(host.events().count(), 0);
    EXPECT_EQ(host.eventCursor(), nullptr);

    fake->clearRecords();
    host.render(in.data(), out.data(), kFrames, rates.hostRate);
    ASSERT_EQ(fake->spanCount, 1u);
    EXPECT_EQ(fake->spans[0].length, total);
    EXPECT_EQ(fake->handledCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, InterfaceRender,
                         testing::Values(RateCase{44100, 88200}, RateCase{48000, 96000}, RateCase{88200, 88200},
                                         RateCase{96000, 96000}),
                         [](const testing::TestParamInfo<RateCase>& info) {
                             return "Host" + std::to_string(info.param.hostRate) + "Internal" +
                                    std::to_string(info.param.internalRate);
                         });

// A host with inputs switched off entirely still has its input converter count along.
TEST(InterfaceRenderWithoutInputs, OutputFollowsTheConverterState) {
    TestHost host(0, kChannels);
    FakeInstrument& fake = host.attachFake();
    fake.followRateFamily = true;
    ASSERT_TRUE(host.start());
    host.setHostSampleRate(44100);
    Resampler up;
    up.setup(44100.0f, 88200.0f, 0, InterfaceBase::kConverterQuality);
    for (uint32_t frames : kBlockSizes) {
        HostBuffers out(kChannels, frames);
        const uint32_t internalFrames = up.outputFramesFor(frames);
        up.skip(frames, internalFrames);
        host.render(nullptr, out.data(), frames, 44100);
        EXPECT_EQ(host.internalFrameCount(), internalFrames);
    }
}

} // namespace
