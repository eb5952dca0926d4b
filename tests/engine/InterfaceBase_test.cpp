#include "engine/ab/InterfaceBase.h"

#include "support/EngineTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace OVN::AB;
using EngineTest::FakeInstrument;
using EngineTest::HostBuffers;
using EngineTest::TestHost;

namespace {

std::function<bool(uint32_t)> only(std::set<uint32_t> rates) {
    return [rates](uint32_t rate) { return rates.count(rate) != 0; };
}

// ---- life cycle

TEST(InterfaceBase, StartNeedsAnInstrumentThatInitialises) {
    TestHost host(2, 2);
    EXPECT_FALSE(host.start());
    EXPECT_FALSE(host.isRunning());
    EXPECT_EQ(host.latencySamples(), 0);
    host.stop(); // nothing attached: nothing happens

    FakeInstrument& refusing = host.attachFake();
    refusing.initializeResult = false;
    EXPECT_FALSE(host.start());
    EXPECT_FALSE(host.isStarted());
    EXPECT_TRUE(host.ownOutputSet().empty());
    EXPECT_EQ(refusing.setSampleRateCalls, 0);
}

TEST(InterfaceBase, StartConfiguresAndStopDeletesTheInstrument) {
    const uint32_t instances = IInstrument::instanceCount();
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    ASSERT_TRUE(host.start());
    EXPECT_TRUE(host.isStarted());
    EXPECT_TRUE(host.isRunning());
    EXPECT_EQ(fake.audioStartedCalls, 1);
    EXPECT_EQ(fake.sampleRate, 44100u);
    ASSERT_EQ(host.ownInputSet().size(), 1u);
    ASSERT_EQ(host.ownOutputSet().size(), 1u);
    EXPECT_EQ(host.ownOutputSet()[0].channelCount(), 2u);
    EXPECT_EQ(host.ownOutputSet()[0].layoutCode(), 2u);
    EXPECT_EQ(fake.outputs().size(), 1u);
    EXPECT_EQ(host.hostOutputSet(), &fake.outputs());
    EXPECT_EQ(host.inputBuses().size(), 1u);
    EXPECT_EQ(IInstrument::instanceCount(), instances + 1);

    host.queueParameterChange(1, 0.5f);
    host.stop();
    EXPECT_FALSE(host.isRunning());
    EXPECT_FALSE(host.isStarted());
    EXPECT_EQ(host.instrument(), nullptr);
    EXPECT_EQ(IInstrument::instanceCount(), instances);
    EXPECT_TRUE(host.eventStack().empty());
    EXPECT_EQ(host.events().count(), 0);
    EXPECT_FALSE(host.start());

    // A render call that arrives after stop outputs silence.
    HostBuffers in(2, 64), out(2, 64);
    out.channels[0].assign(64, 3.0f);
    host.render(in.data(), out.data(), 64, 44100);
    EXPECT_EQ(out.channels[0][10], 0.0f);

    host.attachFake();
    EXPECT_TRUE(host.start());
}

TEST(InterfaceBase, SuspendedEngineOutputsSilence) {
    TestHost host(2, 2);
    host.attachFake();
    ASSERT_TRUE(host.start());
    host.suspend(false);
    EXPECT_EQ(host.suspendCount(), 0);
    host.suspend(true);
    host.suspend(true);
    EXPECT_FALSE(host.isRunning());

    HostBuffers in(2, 32), out(2, 32);
    in.channels[0].assign(32, 0.5f);
    out.channels[0].assign(32, 3.0f);
    host.render(in.data(), out.data(), 32, 44100);
    EXPECT_EQ(out.channels[0][0], 0.0f);
    EXPECT_EQ(host.fake().processCalls, 0);

    host.suspend(false);
    host.suspend(false);
    host.suspend(false);
    EXPECT_EQ(host.suspendCount(), 0);
    host.render(in.data(), out.data(), 32, 44100);
    EXPECT_EQ(out.channels[0][0], 0.5f);
}

TEST(InterfaceBase, BusyEngineMeansSilenceNotWaiting) {
    TestHost host(2, 2);
    host.attachFake();
    ASSERT_TRUE(host.start());
    HostBuffers in(2, 32), out(2, 32);
    in.channels[1].assign(32, 0.5f);
    out.channels[1].assign(32, 3.0f);
    // The main thread holds the engine: the audio thread does not wait for it.
    host.engineMutex().lock();
    std::thread audio([&] { host.render(in.data(), out.data(), 32, 44100); });
    audio.join();
    host.engineMutex().unlock();
    EXPECT_EQ(out.channels[1][5], 0.0f);
}

TEST(InterfaceBase, CustomData) {
    TestHost host(2, 2);
    uint32_t size = 99;
    bool writable = true;
    const std::pair<uint32_t, uint32_t> sizes[] = {{0, 0}, {1, 24}, {5, 280}};
    for (const auto& [kind, expected] : sizes) {
        EXPECT_TRUE(host.customDataSize(kind, size, writable)) << kind;
        EXPECT_EQ(size, expected) << kind;
        EXPECT_FALSE(writable);
    }
    EXPECT_FALSE(host.customDataSize(3, size, writable));
    EXPECT_TRUE(host.getCustomData(0, nullptr));
    EXPECT_FALSE(host.getCustomData(2, nullptr));

    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    InterfaceBase::ValueTextRequest text{0, 0.25f, 0, buffer};
    host.attachFake();
    EXPECT_FALSE(host.getCustomData(5, &text)); // zero size: the instrument is not asked
    text.size = sizeof buffer;
    ASSERT_TRUE(host.getCustomData(5, &text));
    EXPECT_STREQ(buffer, "0.250000");
    EXPECT_EQ(buffer[15], 0); // padded with zeros like strncpy
    std::memset(buffer, 'x', sizeof buffer);
    text.size = 4;
    ASSERT_TRUE(host.getCustomData(5, &text));
    EXPECT_EQ(std::string(buffer, 5), "0.25x"); // no terminator when the text fills the buffer

    uint8_t challenge[24];
    uint8_t answer[24];
    for (uint8_t i = 0; i < 24; ++i) {
        challenge[i] = uint8_t(i * 37 + 5);
        answer[i] = uint8_t(i * 11);
    }
    uint8_t original[24];
    std::memcpy(original, answer, 24);
    InterfaceBase::ChallengeRequest request{1, 20, challenge, answer};
    ASSERT_TRUE(host.getCustomData(1, &request));
    // Steps of eight bytes while a whole step fits: bytes 16..23 of a 20-byte challenge stay.
    EXPECT_NE(std::memcmp(answer, original, 16), 0);
    EXPECT_EQ(std::memcmp(answer + 16, original + 16, 8), 0);
    uint8_t first[24];
    std::memcpy(first, answer, 24);
    std::memcpy(answer, original, 24);
    ASSERT_TRUE(host.setCustomData(1, &request, 0));
    EXPECT_EQ(std::memcmp(answer, first, 24), 0); // the same answer both ways
    EXPECT_FALSE(host.setCustomData(1, &request, 1));
    EXPECT_FALSE(host.setCustomData(5, &request, 0));
    request.mode = 2;
    EXPECT_FALSE(host.setCustomData(1, &request, 0));
    EXPECT_FALSE(host.getCustomData(1, &request));
    request = {1, 5, challenge, answer}; // shorter than one step: nothing to transform
    std::memcpy(answer, original, 24);
    ASSERT_TRUE(host.getCustomData(1, &request));
    EXPECT_EQ(std::memcmp(answer, original, 24), 0);
}

// ---- rate negotiation

TEST(InterfaceBase, InstrumentRatioRunsItAtTwiceTheHostRate) {
    for (uint32_t inputs : {2u, 0u}) {
        TestHost host(inputs, 2);
        FakeInstrument& fake = host.attachFake();
        fake.followRateFamily = true;
        // The host keeps its default rate and never sets one: start applies the ratio the
        // instrument asks for from its setSampleRate.
        ASSERT_TRUE(host.start());
        EXPECT_TRUE(host.isRunning());
        EXPECT_EQ(host.hostSampleRate(), 44100u);
        EXPECT_EQ(host.internalSampleRate(), 88200u);
        EXPECT_EQ(fake.sampleRate, 88200u);
        EXPECT_TRUE(host.isConversionActive());
        EXPECT_TRUE(host.isEventTimeScaling());
        EXPECT_DOUBLE_EQ(host.internalToHostRatio(), 2.0);
        EXPECT_EQ(host.hostOutputSet(), &host.ownOutputSet());
        EXPECT_EQ(fake.outputs()[0].capacity(), 88200u);
        EXPECT_TRUE(fake.outputs()[0].ownsBuffers());
        const int32_t delay = int32_t(host.inputConverter().latencySamples());
        ASSERT_GT(delay, 0);
        EXPECT_EQ(host.latencySamples(), inputs > 0 ? 2 * delay : delay) << inputs;
        EXPECT_EQ(host.latencyReports, 1);

        fake.latencyFrames = 100; // internal frames: 50 host frames
        EXPECT_EQ(host.latencySamples(), 50 + (inputs > 0 ? 2 * delay : delay));

        // A render at the unchanged default rate runs the instrument over twice the frames.
        HostBuffers in(2, 256), out(2, 256);
        for (int block = 0; block < 4; ++block)
            host.render(in.data(), out.data(), 256, 44100);
        EXPECT_EQ(fake.processCalls, 4);
        EXPECT_NEAR(double(fake.lastFrames), 512.0, 2.0);
    }
}

TEST(InterfaceBase, DirectlySupportedRateRunsWithoutConversion) {
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    ASSERT_TRUE(host.start());
    host.setHostSampleRate(96000);
    EXPECT_EQ(host.internalSampleRate(), 96000u);
    EXPECT_FALSE(host.isConversionActive());
    EXPECT_FALSE(host.isEventTimeScaling());
    EXPECT_EQ(host.hostInputSet(), &fake.inputs());
    EXPECT_EQ(host.hostOutputSet(), &fake.outputs());
    EXPECT_EQ(host.latencySamples(), 0);
    EXPECT_EQ(host.latencyReports, 0);
}

TEST(InterfaceBase, CandidateRatiosInOrder) {
    struct Case {
        std::set<uint32_t> supported;
        uint32_t rate, internal, numerator, denominator;
    };
    const Case cases[] = {
        {{88200}, 44100, 88200, 2, 1},
        {{22050}, 44100, 22050, 1, 2},
        {{44100, 22050}, 44100, 44100, 1, 1},
        {{29400, 88200}, 44100, 29400, 2, 3},
        {{58800}, 44100, 58800, 4, 3},
        {{176400, 132300}, 44100, 132300, 3, 1},
        {{176400}, 44100, 176400, 4, 1},
        {{32000}, 44100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestHost host(2, 2);
        host.attachFake().supports = only(c.supported);
        uint32_t numerator = 0;
        uint32_t denominator = 0;
        EXPECT_EQ(host.findSupportedRatio(c.rate, numerator, denominator), c.internal) << *c.supported.begin();
        EXPECT_EQ(numerator, c.numerator);
        EXPECT_EQ(denominator, c.denominator);
    }
}

TEST(InterfaceBase, SupportedRatesAndTheirPartners) {
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    fake.supports = only({7});
    EXPECT_FALSE(host.isSampleRateSupported(44100));
    EXPECT_FALSE(host.isSampleRateSupported(48000));
    fake.supports = only({96000});
    EXPECT_TRUE(host.isSampleRateSupported(48000)); // 2 x 48000
    EXPECT_TRUE(host.isSampleRateSupported(44100)); // through its partner 48000
    EXPECT_FALSE(host.isSampleRateSupported(37000));
}

TEST(InterfaceBase, RateFallbacksAndNoUsableRate) {
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    ASSERT_TRUE(host.start());
    fake.supports = only({44100});
    host.setHostSampleRate(37000); // no candidate ratio of 37000 is 44100
    EXPECT_TRUE(host.isRunning());
    EXPECT_EQ(host.internalSampleRate(), 44100u);
    EXPECT_TRUE(host.isConversionActive());

    fake.supports = only({7});
    host.setHostSampleRate(37000);
    EXPECT_FALSE(host.isRunning());
    HostBuffers in(2, 16), out(2, 16);
    out.channels[0].assign(16, 1.0f);
    host.render(in.data(), out.data(), 16, 37000);
    EXPECT_EQ(out.channels[0][0], 0.0f);

    fake.supports = nullptr;
    host.setHostSampleRate(48000);
    EXPECT_TRUE(host.isRunning());
    EXPECT_FALSE(host.isConversionActive());
}

TEST(InterfaceBase, ConversionRatioRequests) {
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    host.setConversionRatio(1, 2); // before start: stored
    EXPECT_EQ(host.internalSampleRate(), 44100u);
    EXPECT_EQ(fake.setSampleRateCalls, 0);
    ASSERT_TRUE(host.start()); // and applied by start
    EXPECT_EQ(host.internalSampleRate(), 88200u);
    EXPECT_EQ(fake.sampleRate, 88200u);
    EXPECT_TRUE(host.isConversionActive());
    EXPECT_TRUE(host.isRunning());

    const int calls = fake.setSampleRateCalls;
    host.setConversionRatio(1, 2); // the same terms: nothing happens
    EXPECT_EQ(fake.setSampleRateCalls, calls);

    host.setConversionRatio(2, 2); // stored as 1 / 1 and renegotiated
    EXPECT_EQ(fake.setSampleRateCalls, calls + 1);
    EXPECT_EQ(host.internalSampleRate(), 44100u);
    EXPECT_FALSE(host.isConversionActive());
    EXPECT_EQ(host.hostOutputSet(), &fake.outputs());

    host.setConversionRatio(3, 2);
    EXPECT_EQ(host.internalSampleRate(), 29400u);
    host.setConversionRatio(0, 2); // names no rate
    EXPECT_EQ(host.internalSampleRate(), 29400u);
}

// ---- block configuration

TEST(InterfaceBase, BlocksFollowTheInstrumentsBuses) {
    TestHost host(4, 4);
    FakeInstrument& fake = host.attachFake();
    fake.inputLayouts = {1, 2, 1};
    fake.outputLayouts = {2, 2};
    ASSERT_TRUE(host.start());
    ASSERT_EQ(host.ownInputSet().size(), 3u);
    EXPECT_EQ(host.ownInputSet()[1].channelCount(), 2u);
    EXPECT_EQ(host.ownInputSet()[2].layoutCode(), 1u);
    ASSERT_EQ(host.ownOutputSet().size(), 2u);
    EXPECT_EQ(fake.inputs().size(), 3u);
    EXPECT_EQ(host.inputBuses().size(), 3u);
    EXPECT_FALSE(host.configureBlocks(false)); // nothing changed

    fake.outputLayouts = {1, 1, 2};
    EXPECT_TRUE(host.configureBlocks(false));
    EXPECT_EQ(host.ownOutputSet().size(), 3u);
    EXPECT_EQ(fake.outputs().size(), 3u);
    EXPECT_EQ(host.outputBuses().size(), 3u);
    EXPECT_EQ(host.outputBuses()[2].layoutCode, 2u);
    EXPECT_FALSE(host.configureBlocks(false));

    // A layout code above 9 counts as eight channels.
    fake.outputLayouts = {77};
    EXPECT_TRUE(host.configureBlocks(false));
    ASSERT_EQ(host.ownOutputSet().size(), 1u);
    EXPECT_EQ(host.ownOutputSet()[0].channelCount(), 8u);
    EXPECT_EQ(host.ownOutputSet()[0].layoutCode(), 77u);

    // A bus without channels cannot make the configuration run away.
    fake.outputLayouts = {0, 0, 0, 0, 0};
    EXPECT_TRUE(host.configureBlocks(false));
    EXPECT_LE(host.ownOutputSet().size(), 4u);
}

TEST(InterfaceBase, ChannelEnableMasks) {
    TestHost host(2, 2);
    FakeInstrument& fake = host.attachFake();
    ASSERT_TRUE(host.start());
    AudioBlock& own = host.ownInputSet()[0];
    AudioBlock& instrumentBlock = fake.inputs()[0];

    host.setInputChannelEnabled(0, -1, false);
    EXPECT_EQ(host.inputChannelMask(0), 0xFFFFFFFFu);
    ASSERT_EQ(fake.enableCalls.size(), 1u);
    EXPECT_EQ(fake.enableCalls[0].mask, 0xFFFFFFFFu);
    EXPECT_EQ(fake.enableCalls[0].channel, -1);
    EXPECT_FALSE(own.isAllSilent()); // applied with the next block
    host.applyInputChannelMasks();
    EXPECT_TRUE(own.isAllSilent());
    EXPECT_TRUE(instrumentBlock.isAllSilent());

    // Disabling an already disabled channel changes nothing, but the instrument still hears of
    // it while the earlier change is pending.
    host.setInputChannelEnabled(0, 1, false);
    EXPECT_EQ(fake.enableCalls.size(), 1u);
    host.setInputChannelEnabled(0, 0, true);
    host.setInputChannelEnabled(0, 1, false);
    EXPECT_EQ(fake.enableCalls.size(), 3u);
    EXPECT_EQ(host.inputChannelMask(0), 0xFFFFFFFEu);

    // The next block applies it: channel 0 audible, channel 1 silent.
    HostBuffers in(2, 16), out(2, 16);
    in.channels[0].assign(16, 0.5f);
    in.channels[1].assign(16, 0.25f);
    host.render(in.data(), out.data(), 16, 44100);
    EXPECT_FALSE(instrumentBlock.isAllSilent());
    EXPECT_FALSE(instrumentBlock.isChannelSilent(0));
    EXPECT_TRUE(instrumentBlock.isChannelSilent(1));
    EXPECT_EQ(instrumentBlock.silenceMaskWord(0), 0xFFFFFFFEu);
    EXPECT_EQ(out.channels[0][3], 0.5f);
    EXPECT_EQ(out.channels[1][3], 0.0f); // the fake writes silence for silent inputs

    host.setOutputChannelEnabled(0, 1, false);
    host.applyOutputChannelMasks();
    EXPECT_TRUE(fake.outputs()[0].isChannelSilent(1));
    host.setOutputChannelEnabled(5, 0, false); // no such block
    host.setOutputChannelEnabled(0, 40, false); // no such channel
    EXPECT_EQ(host.outputChannelMask(0), 0x2u);
}

TEST(InterfaceBase, ClippedOutputsAndLoadMeasurement) {
    TestHost host(2, 2);
    host.attachFake();
    ASSERT_TRUE(host.start());
    HostBuffers in(2, 64), out(2, 64);
    in.channels[0].assign(64, 2.5f);
    in.channels[1].assign(64, -0.5f);
    host.render(in.data(), out.data(), 64, 44100);
    EXPECT_EQ(out.channels[0][0], 2.5f);
    host.setClipOutputs(true);
    host.render(in.data(), out.data(), 64, 44100);
    EXPECT_EQ(out.channels[0][63], 1.0f);
    EXPECT_EQ(out.channels[1][0], -0.5f);
    EXPECT_GT(host.lastCpuLoad(), 0.0f);
    EXPECT_GT(host.cpuLoad(), 0.0f);
    EXPECT_LE(host.cpuLoad(), 100.0f);
}

TEST(InterfaceBase, NotificationsReachTheInstrument) {
    struct Listening : FakeInstrument {
        using FakeInstrument::FakeInstrument;
        std::string device;
        int64_t notify(int32_t code, int64_t value, void*) override { return code * 1000 + value; }
        void audioDeviceChanged(const std::string& text) override { device = text; }
    };
    TestHost host(2, 2);
    EXPECT_EQ(host.notifyInstrument(1, 2, nullptr), 0);
    auto instrument = std::make_unique<Listening>(&host);
    Listening& listening = *instrument;
    host.attachInstrument(std::move(instrument));
    EXPECT_EQ(host.notifyInstrument(3, 4, nullptr), 3004);
    host.setInstrumentAudioDevice("hw:1");
    EXPECT_EQ(listening.device, "hw:1");
    EXPECT_EQ(host.hostParameterState(0), 0);
}

} // namespace
