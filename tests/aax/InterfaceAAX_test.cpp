#include "support/AaxFakes.h"

#include "aax/ChannelConfiguration.h"
#include "aax/InterfaceAAX.h"
#include "engine/ab/EventList.h"
#include "platform/Timing.h"
#include "sys/aax/AAX.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <thread>
#include <vector>

namespace {

using OVN::AB::ChannelConfiguration;
using OVN::AB::InterfaceAAX;
using aax_test::SignalInstrument;

constexpr uint32_t kFrames = 64;

ChannelConfiguration config(int32_t in, int32_t out, bool sideChain, bool midiOut = false) {
    return {AAX_FourCharCode("test"), in, out, uint8_t(sideChain), uint8_t(midiOut), {}, {}};
}

// A started engine with a signal instrument and the host buffers of one render context.
struct Rig {
    explicit Rig(const ChannelConfiguration& configuration, uint32_t rate = 96000) : engine(configuration) {
        auto owned = std::make_unique<SignalInstrument>(&engine);
        instrument = owned.get();
        engine.attachInstrument(std::move(owned));
        EXPECT_TRUE(engine.start());
        engine.setHostSampleRate(rate);
        hostRate = float(rate);
        inputs.assign(engine.inputChannelCount(), std::vector<float>(kFrames));
        outputs.assign(engine.outputChannelCount(), std::vector<float>(kFrames, 9.0f));
        for (size_t c = 0; c < inputs.size(); ++c) {
            for (uint32_t i = 0; i < kFrames; ++i)
                inputs[c][i] = float(c + 1) + float(i) * 0.001f;
            inputPointers.push_back(inputs[c].data());
        }
        for (auto& output : outputs)
            outputPointers.push_back(output.data());
        enginePointer = &engine;
        context = {&bypass, &enginePointer, inputPointers.data(), outputPointers.data(), &frames, &hostRate,
                   nullptr,  nullptr,        nullptr};
    }
    void render() {
        void* instances[1] = {&context};
        InterfaceAAX::renderAudio(instances, instances + 1);
    }
    bool outputsAre(float value) const {
        for (const auto& output : outputs)
            for (float sample : output)
                if (sample != value)
                    return false;
        return true;
    }

    InterfaceAAX engine;
    SignalInstrument* instrument = nullptr;
    InterfaceAAX* enginePointer = nullptr;
    int32_t bypass = 0;
    int32_t frames = int32_t(kFrames);
    float hostRate = 96000.0f;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    InterfaceAAX::RenderContext context{};
};

TEST(InterfaceAAX, ChannelCountsFollowStemFormatsAndSideChain) {
    InterfaceAAX monoStereo(config(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true));
    EXPECT_EQ(monoStereo.inputChannelCount(), 2u);
    EXPECT_EQ(monoStereo.outputChannelCount(), 2u);
    ChannelConfiguration aux = config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, false);
    aux.auxOutputStemFormats = {AAX_eStemFormat_Mono, AAX_eStemFormat_5_1};
    InterfaceAAX withAux(aux);
    EXPECT_EQ(withAux.outputChannelCount(), 9u);
    EXPECT_EQ(InterfaceAAX::channelsOfStemFormat(0x40004), 4u);
    EXPECT_EQ(InterfaceAAX::layoutCodeOfStemFormat(0x40004), 5u);
    EXPECT_EQ(InterfaceAAX::channelsOfStemFormat(0x30003), 0u);
}

struct BypassCase {
    int32_t in, out;
    std::array<int, 2> sourceOfOutput;
};

TEST(InterfaceAAX, BypassCopiesInputsModuloTheirCountSideChainIncluded) {
    const BypassCase cases[] = {
        {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, {0, 1}},   // output 1 copies the side chain
        {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, {0, 1}},
    };
    for (const BypassCase& c : cases) {
        Rig rig(config(c.in, c.out, true));
        rig.bypass = 1;
        rig.render();
        for (size_t k = 0; k < rig.outputs.size(); ++k)
            EXPECT_EQ(rig.outputs[k], rig.inputs[size_t(c.sourceOfOutput[k])]) << "output " << k;
        EXPECT_EQ(rig.instrument->processCalls, 0);
    }
}

TEST(InterfaceAAX, ProcessesIntoTheHostBuffersWithoutCopying) {
    Rig rig(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true));
    rig.render();
    EXPECT_EQ(rig.instrument->processCalls, 1);
    EXPECT_TRUE(rig.outputsAre(0.5f));
}

TEST(InterfaceAAX, SkipsAnInstanceWithoutEnginePointer) {
    Rig rig(config(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true));
    rig.enginePointer = nullptr;
    rig.render();
    EXPECT_TRUE(rig.outputsAre(9.0f));
}

TEST(InterfaceAAX, BusyEngineGivesSilenceAndCollectsNothing) {
    Rig rig(config(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true));
    ASSERT_TRUE(rig.engine.postAutomationEvent(3, 0.5f));
    std::promise<void> locked, release;
    std::thread holder([&] {
        rig.engine.engineMutex().lock();
        locked.set_value();
        release.get_future().wait();
        rig.engine.engineMutex().unlock();
    });
    locked.get_future().wait();
    rig.render();
    release.set_value();
    holder.join();
    EXPECT_TRUE(rig.outputsAre(0.0f));
    EXPECT_FALSE(rig.engine.eventStack().empty());
    EXPECT_EQ(rig.instrument->processCalls, 0);
}

TEST(InterfaceAAX, NewHostRateIsHandedToTheMainThreadWhileTheBlockIsSilent) {
    Rig rig(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true), 48000);
    const int ratesBefore = rig.instrument->setSampleRateCalls;
    rig.hostRate = 44100.0f;
    rig.render();
    EXPECT_TRUE(rig.outputsAre(0.0f));
    EXPECT_EQ(rig.engine.hostSampleRate(), 48000u); // nothing prepared on the audio thread
    EXPECT_EQ(rig.instrument->setSampleRateCalls, ratesBefore);
    EXPECT_EQ(rig.engine.pendingSampleRate(), 44100u);
    rig.render(); // still silent until applied
    EXPECT_EQ(rig.instrument->processCalls, 0);

    EXPECT_TRUE(rig.engine.applyPendingSampleRate());
    EXPECT_EQ(rig.engine.hostSampleRate(), 44100u);
    EXPECT_EQ(rig.engine.pendingSampleRate(), 0u);
    rig.render();
    EXPECT_EQ(rig.instrument->processCalls, 1);
    EXPECT_FALSE(rig.engine.applyPendingSampleRate());
}

TEST(InterfaceAAX, HostMidiSkipsSystemMessagesAndTrimsByLength) {
    InterfaceAAX engine(config(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true));
    aax_test::Node node;
    node.packets = {
        AAX_CMidiPacket{5, 3, {0xF8, 1, 2, 0}, 0},
        AAX_CMidiPacket{7, 2, {0x90, 60, 100, 0}, 0},
        AAX_CMidiPacket{3, 3, {0xB0, 7, 0xFF, 0}, 0},
        AAX_CMidiPacket{9, 0, {0xC0, 5, 6, 0}, 0},
    };
    engine.collectHostEvents(kFrames, &node, nullptr);
    std::vector<std::array<uint32_t, 4>> seen; // frame, status, data1, data2
    for (const OVN::AB::EventNode* n = engine.events().first(); n != nullptr; n = n->next)
        if (n->event.type == OVN::AB::TimedEvent::kMidi)
            seen.push_back({n->event.frame, n->event.midiStatus(), n->event.midiData1(), n->event.midiData2()});
    const std::vector<std::array<uint32_t, 4>> expected = {
        {3, 0xB0, 7, 0x7F}, {7, 0x90, 60, 0}, {9, 0, 0, 0}};
    EXPECT_EQ(seen, expected);
    for (const OVN::AB::EventNode* n = engine.events().first(); n != nullptr; n = n->next) {
        if (n->event.type == OVN::AB::TimedEvent::kMidi) {
            EXPECT_EQ(n->event.midiSourceTag(), engine.midiSourceTag());
        }
    }
    engine.events().clear();
}

TEST(InterfaceAAX, MidiToTheHostTakesTheLengthOfItsStatus) {
    InterfaceAAX engine(config(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true, true));
    aax_test::Node out;
    engine.collectHostEvents(kFrames, nullptr, &out);
    engine.events().clear();
    const std::array<uint8_t, 3> statuses = {0x90, 0xC3, 0xF8};
    for (uint8_t status : statuses)
        engine.handleMidiMessage(OVN::AB::TimedEvent::midi(12, -1, status, 64, 99));
    ASSERT_EQ(out.posted.size(), 3u);
    EXPECT_EQ(out.posted[0].mLength, 3u);
    EXPECT_EQ(out.posted[0].mData[2], 99);
    EXPECT_EQ(out.posted[1].mLength, 2u);
    EXPECT_EQ(out.posted[1].mData[2], 0);
    EXPECT_EQ(out.posted[2].mLength, 1u);
    EXPECT_EQ(out.posted[2].mData[1], 0);
    EXPECT_EQ(out.posted[0].mTimestamp, 12u);

    InterfaceAAX noMidiOut(config(AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, true, false));
    aax_test::Node ignored;
    noMidiOut.collectHostEvents(kFrames, nullptr, &ignored);
    noMidiOut.events().clear();
    noMidiOut.handleMidiMessage(OVN::AB::TimedEvent::midi(0, -1, 0x90, 1, 2));
    EXPECT_TRUE(ignored.posted.empty());
}

TEST(InterfaceAAX, HostTicksBecomeQuarterPositions) {
    struct Case {
        int64_t ticks;
        int32_t whole;
        uint32_t fraction;
    };
    const Case cases[] = {{-1, 0, 0}, {-8, -1, 239998}, {960000, 1, 0}, {6, 0, 2}, {5, 0, 1}, {-960000, -1, 0}};
    for (const Case& c : cases) {
        aax_test::TickTransport transport;
        transport.ticks = c.ticks;
        OVN::AB::TransportInfo record;
        InterfaceAAX::readHostTransport(record, transport);
        EXPECT_EQ(record.position.beats, c.whole) << c.ticks;
        EXPECT_EQ(record.position.ticks, c.fraction) << c.ticks;
    }
    aax_test::TickTransport transport;
    transport.playing = true;
    transport.looping = true;
    transport.loopEnd = 4 * 960000;
    OVN::AB::TransportInfo record;
    InterfaceAAX::readHostTransport(record, transport);
    EXPECT_EQ(record.flags, 0x2000u | 0x2u | 0x4u | 0x1000u);
    EXPECT_EQ(record.tempo, 90.0f);
    EXPECT_EQ(record.numerator, 7u);
    EXPECT_EQ(record.cycleEnd.beats, 4);
}

TEST(InterfaceAAX, StateIsReusedOnlyShortlyAfterAChunkCopy) {
    Rig rig(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, true));
    EXPECT_EQ(rig.engine.prepareStateChunk(), 4);
    EXPECT_EQ(rig.engine.prepareStateChunk(), 4);
    EXPECT_EQ(rig.instrument->serialisations, 2);
    rig.engine.setChunkCopyTime(OVN::GP::performanceCounter());
    EXPECT_EQ(rig.engine.prepareStateChunk(), 4);
    EXPECT_EQ(rig.instrument->serialisations, 2);
    EXPECT_EQ(rig.engine.chunkCopyTime(), 0);
    // A copy long ago: serialised again.
    rig.engine.setChunkCopyTime(OVN::GP::performanceCounter() - 6 * OVN::GP::performanceFrequency());
    rig.engine.prepareStateChunk();
    EXPECT_EQ(rig.instrument->serialisations, 3);

    const uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    rig.engine.applyStateChunk(bytes, sizeof bytes);
    EXPECT_NE(rig.instrument->restored, 0u);

    InterfaceAAX bare(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, false));
    EXPECT_EQ(bare.prepareStateChunk(), 0);
}

TEST(InterfaceAAX, HighlightColoursMapForTheEditor) {
    InterfaceAAX engine(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, false));
    aax_test::Link link;
    link.colours = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 9}};
    engine.setParameters(&link);
    const int32_t expected[] = {0, 3, 1, 2, 4, 0};
    for (uint32_t slot = 0; slot < 6; ++slot)
        EXPECT_EQ(engine.parameterHighlight(slot), expected[slot]) << slot;
    EXPECT_EQ(engine.parameterHighlight(77), 0); // no parameter
    engine.setParameters(nullptr);
}

TEST(InterfaceAAX, LatencyStaysPendingWithoutController) {
    InterfaceAAX engine(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, false));
    engine.reportLatency();
    EXPECT_TRUE(engine.isLatencyPending());
}

TEST(InterfaceAAX, AutomationEventsNeverGrowThePool) {
    InterfaceAAX engine(config(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, false));
    const size_t blocks = engine.eventPool().blockCount();
    size_t queued = 0;
    for (size_t i = 0; i < OVN::AB::InterfaceBase::kEventPoolNodes + 5; ++i)
        queued += engine.postAutomationEvent(uint32_t(i), 0.5f) ? 1 : 0;
    engine.queueParameterChange(1, 0.25f);
    EXPECT_EQ(queued, OVN::AB::InterfaceBase::kEventPoolNodes);
    EXPECT_EQ(engine.droppedAutomationEvents(), 6u);
    EXPECT_EQ(engine.eventPool().blockCount(), blocks);
    // Taken by the audio thread and returned, the nodes serve again.
    engine.discardQueuedEvents();
    EXPECT_TRUE(engine.postAutomationEvent(1, 0.75f));
    engine.discardQueuedEvents();
}

} // namespace
