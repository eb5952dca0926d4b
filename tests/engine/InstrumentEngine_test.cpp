// The instrument engine behind the test host: rate negotiation, spans at event times, the
// power states with their outputs, the rack's failure, the event queue, the instrument's MIDI
// reactions, the idle service and the life cycle.

#include "support/InstrumentFixture.h"

#include "engine/dsp/TimeInfoListener.h"
#include "engine/dsp/TimeInfoRecord.h"
#include "sound/undo/UndoBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace instrument_test;
using EngineTest::HostBuffers;
using AUDIO::InstrumentEventRecord;
using AUDIO::VellatoneInstrument;

constexpr uint32_t kBlockSizes[] = {64, 1, 511, 128, 1024, 37, 256, 2048, 3, 100, 441, 480};
constexpr uint32_t kLargestBlock = 2048;
constexpr float kStale = 7.0f;

void fillInput(HostBuffers& in)
{
    for (size_t c = 0; c < in.channels.size(); ++c)
        for (size_t f = 0; f < in.channels[c].size(); ++f)
            in.channels[c][f] = float((f * 31 + c * 17) % 101) / 101.0f - 0.5f;
}

void fillStale(HostBuffers& out)
{
    for (auto& channel : out.channels)
        std::fill(channel.begin(), channel.end(), kStale);
}

bool equalRange(const std::vector<float>& a, const std::vector<float>& b, uint32_t from, uint32_t to)
{
    return std::equal(a.begin() + from, a.begin() + to, b.begin() + from);
}

bool zeroRange(const std::vector<float>& a, uint32_t from, uint32_t to)
{
    return std::all_of(a.begin() + from, a.begin() + to, [](float x) { return x == 0.0f; });
}

class InstrumentEngine : public InstrumentFixture, public testing::Test {};

// ---- rates

struct RateCase {
    uint32_t host;
    uint32_t internal;
};

class InstrumentRate : public InstrumentFixture, public testing::TestWithParam<RateCase> {};

TEST_P(InstrumentRate, RackRunsAtThePowerOfTwoNearest88k2)
{
    const RateCase c = GetParam();
    startAt(c.host);
    EXPECT_EQ(host->internalSampleRate(), c.internal);
    EXPECT_EQ(host->isConversionActive(), c.host != c.internal);
    EXPECT_EQ(root()->sampleRate(), float(c.internal));
    EXPECT_EQ(root()->blockSize(), 128);
    EXPECT_EQ(VellatoneInstrument::reportedHostSampleRate(), c.host);
}

INSTANTIATE_TEST_SUITE_P(Rates, InstrumentRate,
                         testing::Values(RateCase{44100, 88200}, RateCase{48000, 96000}, RateCase{22050, 88200},
                                         RateCase{192000, 96000}, RateCase{384000, 96000}, RateCase{88200, 88200},
                                         RateCase{176399, 176399}, RateCase{176400, 88200},
                                         RateCase{88199, 88199}));

// ---- spans and internal blocks through the converters

class InstrumentConverted : public InstrumentFixture, public testing::TestWithParam<uint32_t> {};

TEST_P(InstrumentConverted, SpansSplitAtEventTimesAndInternalBlocksStayWithin128)
{
    const uint32_t rate = GetParam();
    startAt(rate);
    ASSERT_TRUE(host->isConversionActive());
    const uint32_t factor = host->internalSampleRate() / rate;
    addProcessingUnit();
    g_largestBlock = 0;
    g_framesProcessed = 0;

    HostBuffers in(2, kLargestBlock), out(2, kLargestBlock);
    fillInput(in);
    int64_t spanFrames = 0;
    for (uint32_t frames : kBlockSizes) {
        instrument->clearSpans();
        const uint32_t midiAt = frames / 3, parameterAt = frames / 2;
        host->addMidi(midiAt, 0x90, 64, 90);
        host->addMidi(midiAt, 0x80, 64, 0);
        host->queueParameterChange(5, 0.5f, parameterAt);
        host->render(in.data(), out.data(), frames, rate);

        const uint32_t n = instrument->lastFrames;
        ASSERT_GT(n, 0u) << frames;
        std::set<uint32_t> cuts{0};
        for (uint32_t at : {midiAt * factor, parameterAt * factor})
            if (at < n)
                cuts.insert(at);
        ASSERT_EQ(instrument->spanCount, cuts.size()) << frames;
        uint32_t expectedOffset = 0;
        auto cut = cuts.begin();
        for (size_t s = 0; s < instrument->spanCount; ++s, ++cut) {
            const auto& span = instrument->spans[s];
            EXPECT_EQ(uint32_t(span.offset), *cut) << frames;
            EXPECT_EQ(uint32_t(span.offset), expectedOffset) << frames;
            expectedOffset += uint32_t(span.length);
            spanFrames += span.length;
        }
        EXPECT_EQ(expectedOffset, n) << frames;
    }
    EXPECT_GT(g_largestBlock.load(), 0);
    EXPECT_LE(g_largestBlock.load(), 128);
    EXPECT_EQ(g_framesProcessed.load(), spanFrames);
    // Note on and off at the same frame and the parameter, every block.
    EXPECT_EQ(control().count, 3 * std::size(kBlockSizes));
}

INSTANTIATE_TEST_SUITE_P(HostRates, InstrumentConverted, testing::Values(44100u, 48000u));

// ---- exact paths at the rack's own rate

struct RouteCase {
    int32_t routing;
    bool stereoInput;
    int source0, source1; // input channel copied to each output; -1 silence
};

class InstrumentNative : public InstrumentFixture, public testing::TestWithParam<uint32_t> {};

TEST_P(InstrumentNative, ProcessingPassThroughAndBypassAreSampleExact)
{
    const uint32_t rate = GetParam();
    startAt(rate);
    ASSERT_FALSE(host->isConversionActive());
    HostBuffers in(2, kLargestBlock), out(2, kLargestBlock);
    fillInput(in);

    for (uint32_t frames : kBlockSizes) {
        fillStale(out);
        host->render(in.data(), out.data(), frames, rate);
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(equalRange(out.channels[c], in.channels[c], 0, frames)) << "processing " << frames;
    }

    host->bypass = true;
    fillStale(out);
    host->render(in.data(), out.data(), 441, rate);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(equalRange(out.channels[c], in.channels[c], 0, 441)) << "bypass";
    host->bypass = false;

    const RouteCase cases[] = {
        {3, true, 0, 1}, {3, false, 0, 0}, {1, true, 0, 0}, {2, true, 1, 1},
        {2, false, 0, 0}, {0, true, -1, -1}, {9, true, -1, -1},
    };
    sound()->setEnginePowerState(DB::SoundDatabase::kPowerPassThrough);
    for (const RouteCase& c : cases) {
        instrument->setPassThroughRouting(c.routing);
        host->setInputChannelEnabled(0, 1, c.stereoInput);
        for (uint32_t frames : {37u, 1024u}) {
            fillStale(out);
            host->render(in.data(), out.data(), frames, rate);
            for (int o = 0; o < 2; ++o) {
                const int source = o == 0 ? c.source0 : c.source1;
                if (source < 0)
                    EXPECT_TRUE(zeroRange(out.channels[o], 0, frames)) << c.routing << " out " << o;
                else
                    EXPECT_TRUE(equalRange(out.channels[o], in.channels[source], 0, frames))
                        << c.routing << " stereo " << c.stereoInput << " out " << o;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(NativeRates, InstrumentNative, testing::Values(88200u, 96000u));

TEST_F(InstrumentEngine, EveryOutputChannelIsWrittenInEveryState)
{
    startAt(96000, 2, 4);
    ASSERT_EQ(instrument->outputs().size(), 2u);
    HostBuffers in(2, 256), out(4, 256);
    fillInput(in);

    struct StateCase {
        const char* name;
        int32_t power;
        int32_t routing;
        bool mainCopiesInput;
    };
    const StateCase states[] = {
        {"processing", DB::SoundDatabase::kPowerProcessing, 3, true},
        {"pass-through", DB::SoundDatabase::kPowerPassThrough, 3, true},
        {"pass-through, unknown routing", DB::SoundDatabase::kPowerPassThrough, 9, false},
        {"muted", DB::SoundDatabase::kPowerMuted, 3, false},
    };
    for (const StateCase& s : states) {
        sound()->setEnginePowerState(s.power);
        instrument->setPassThroughRouting(s.routing);
        fillStale(out);
        host->render(in.data(), out.data(), 256, 96000);
        for (int c = 0; c < 2; ++c) {
            if (s.mainCopiesInput)
                EXPECT_TRUE(equalRange(out.channels[c], in.channels[c], 0, 256)) << s.name;
            else
                EXPECT_TRUE(zeroRange(out.channels[c], 0, 256)) << s.name;
        }
        for (int c = 2; c < 4; ++c)
            EXPECT_TRUE(zeroRange(out.channels[c], 0, 256)) << s.name << " auxiliary " << c;
    }

    // Without root database (after shut-down) the engine still runs blocks: silence.
    instrument->shutdown();
    ASSERT_EQ(root(), nullptr);
    ASSERT_TRUE(host->isRunning());
    fillStale(out);
    host->render(in.data(), out.data(), 256, 96000);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(zeroRange(out.channels[c], 0, 256)) << "no database, channel " << c;
}

TEST_F(InstrumentEngine, FailingRackSilencesTheWholeBlockAndLaterSpansStillRun)
{
    startAt(96000);
    HostBuffers in(2, 64), out(2, 64);
    fillInput(in);
    host->queueParameterChange(1, 0.5f, 10);
    host->queueParameterChange(2, 0.5f, 30);
    instrument->throwAt = 1;
    fillStale(out);
    host->render(in.data(), out.data(), 64, 96000);
    ASSERT_EQ(instrument->spanCount, 3u);
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(zeroRange(out.channels[c], 0, 30)) << "the first span's output goes too";
        EXPECT_TRUE(equalRange(out.channels[c], in.channels[c], 30, 64)) << "the third span runs";
    }
    EXPECT_TRUE(instrument->takeRackFailure());
    EXPECT_FALSE(instrument->takeRackFailure());

    instrument->throwAt = -1;
    host->render(in.data(), out.data(), 64, 96000);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(equalRange(out.channels[c], in.channels[c], 0, 64));
    EXPECT_FALSE(instrument->takeRackFailure());
}

TEST_F(InstrumentEngine, EventsSplitTheBlockAndUnprocessedFramesReachTheFirstSpan)
{
    startAt(96000);
    HostBuffers in(2, 128), out(2, 128);
    fillInput(in);
    sound()->setEnginePowerState(DB::SoundDatabase::kPowerMuted);
    for (int i = 0; i < 3; ++i)
        host->render(in.data(), out.data(), 128, 96000);
    EXPECT_EQ(instrument->framesNotProcessed(), 384);
    EXPECT_TRUE(instrument->isSuspended());
    sound()->setEnginePowerState(DB::SoundDatabase::kPowerProcessing);

    const size_t before = control().count;
    for (uint32_t at : {0u, 10u, 10u, 64u})
        host->queueParameterChange(at, 0.25f, at);
    instrument->clearSpans();
    host->render(in.data(), out.data(), 64, 96000);
    ASSERT_EQ(instrument->spanCount, 2u);
    EXPECT_EQ(instrument->spans[0].offset, 0);
    EXPECT_EQ(instrument->spans[0].length, 10);
    EXPECT_EQ(instrument->spans[0].framesNotProcessed, 384);
    EXPECT_EQ(instrument->spans[1].offset, 10);
    EXPECT_EQ(instrument->spans[1].length, 54);
    EXPECT_EQ(instrument->spans[1].framesNotProcessed, 0);
    EXPECT_FALSE(instrument->isSuspended());
    // The events at 0, 10 and 10 are handled, in order; the one at 64 is not.
    ASSERT_EQ(control().count - before, 3u);
    EXPECT_EQ(control().seen[before].slot(), 0);
    EXPECT_EQ(control().seen[before + 1].slot(), 10);
    EXPECT_EQ(control().seen[before + 2].slot(), 10);
    EXPECT_FLOAT_EQ(control().seen[before].value(), 0.25f);

    // A block of no frames runs no span but still serves the queue.
    instrument->clearSpans();
    instrument->postEvent(InstrumentEventRecord::of(AUDIO::ABAutomationEvent(7, 1.0f), 0));
    instrument->process(0);
    EXPECT_EQ(instrument->spanCount, 0u);
    EXPECT_EQ(control().count - before, 4u);
}

// ---- host transport

class TimeListener : public OVN::DSP::TimeInfoListener {
public:
    uint32_t timeInfoFlags() const override { return kWantsTimeInfo; }
    void setTimeInfo(const OVN::DSP::TimeInfoRecord* info) override
    {
        if (info == nullptr)
            return;
        ++records;
        last = *info;
    }
    int records = 0;
    OVN::DSP::TimeInfoRecord last;
};

TEST_F(InstrumentEngine, ProcessedBlocksPublishTheHostTransport)
{
    startAt(96000);
    TimeListener listener;
    root()->timeInfoBroadcaster().addListener(&listener);
    HostBuffers in(2, 64), out(2, 64);

    host->transport.flags = OVN::AB::TransportInfo::kPlaying | OVN::AB::TransportInfo::kCycleActive |
                            OVN::AB::TransportInfo::kTempoAndSignatureValid | OVN::AB::TransportInfo::kCycleValid;
    host->transport.tempo = 100.0f;
    host->transport.numerator = 7;
    host->transport.denominator = 8;
    host->transport.position = OVN::AB::MusicalPosition(12, 60000);
    host->transport.cycleStart = OVN::AB::MusicalPosition(8, 0);
    host->transport.cycleEnd = OVN::AB::MusicalPosition(16, 0);
    host->render(in.data(), out.data(), 64, 96000);
    ASSERT_EQ(listener.records, 1);
    EXPECT_EQ(listener.last.flags, 0x3000u | 0x2u | 0x4u);
    EXPECT_FLOAT_EQ(listener.last.tempo, 100.0f);
    EXPECT_EQ(listener.last.timeSignatureNumerator, 7);
    EXPECT_EQ(listener.last.timeSignatureDenominator, 8);
    EXPECT_EQ(listener.last.songPositionBeats, 12);
    EXPECT_EQ(listener.last.songPositionTicks, 60000u);
    EXPECT_DOUBLE_EQ(listener.last.songPosition, 12.25);
    EXPECT_DOUBLE_EQ(listener.last.cycleStart, 8.0);
    EXPECT_DOUBLE_EQ(listener.last.cycleEnd, 16.0);

    host->transport.flags = OVN::AB::TransportInfo::kTempoAndSignatureValid | OVN::AB::TransportInfo::kCycleValid;
    host->render(in.data(), out.data(), 64, 96000);
    ASSERT_EQ(listener.records, 2);
    EXPECT_EQ(listener.last.flags, 0x3000u);

    // Off while the metronome keeps its own time; never from a muted block.
    instrument->setPublishHostTime(false);
    host->render(in.data(), out.data(), 64, 96000);
    instrument->setPublishHostTime(true);
    sound()->setEnginePowerState(DB::SoundDatabase::kPowerMuted);
    host->render(in.data(), out.data(), 64, 96000);
    EXPECT_EQ(listener.records, 2);
    root()->timeInfoBroadcaster().removeListener(&listener);
}

// ---- event queue

TEST_F(InstrumentEngine, EventQueueHolds256AndDropsWhatDoesNotFit)
{
    host = std::make_unique<EngineTest::TestHost>(2, 2);
    instrument = &host->attachInstrumentOf<RecordingInstrument>();
    const auto record = [](int32_t slot, int32_t alternative) {
        return InstrumentEventRecord::of(AUDIO::ABAutomationEvent(slot, 0.5f), alternative);
    };
    instrument->postEvent(record(1, 0)); // before initialisation: ignored
    ASSERT_TRUE(host->start());
    instrument->drainEvents();
    EXPECT_EQ(control().count, 0u);

    for (int round = 0; round < 2; ++round) {
        for (int32_t i = 0; i < 257; ++i)
            instrument->postEvent(record(i, i % 7));
        const size_t before = control().count;
        instrument->drainEvents();
        ASSERT_EQ(control().count - before, 256u) << round;
        EXPECT_EQ(control().seen[before + 255].slot(), 255) << "in order, the 257th dropped";
    }

    // Records of no known alternative are dropped when drained.
    const size_t before = control().count;
    for (int32_t alternative : {-1, 7, 1000})
        instrument->postEvent(record(3, alternative));
    instrument->postEvent(record(4, 6));
    instrument->drainEvents();
    ASSERT_EQ(control().count - before, 1u);
    EXPECT_EQ(control().seen[before].slot(), 4);
}

// ---- MIDI reactions

TEST_F(InstrumentEngine, ProgramChangeAndBankSelectFollowTheRackMidiChannel)
{
    startAt(96000);
    ASSERT_NE(services.last, nullptr);
    FakeController& controller = services.last->controller;
    HostBuffers in(2, 64), out(2, 64);

    struct MidiCase {
        int32_t rackChannel;
        uint8_t status, data1, data2;
        int programCalls, bankCalls;
    };
    const MidiCase cases[] = {
        {2, 0xC5, 3, 0, 0, 0},    // another channel: ignored
        {16, 0xC5, 3, 0, 1, 0},   // omni
        {5, 0xC5, 3, 0, 1, 0},    // its channel
        {99, 0xC0, 3, 0, 1, 0},   // above 15: omni
        {16, 0xB2, 32, 4, 0, 1},  // bank select (second byte)
        {16, 0xB2, 0, 4, 0, 0},   // bank select (first byte): not the instrument's
    };
    for (const MidiCase& c : cases) {
        sound()->setMidiChannel(c.rackChannel);
        controller.programCalls = controller.bankCalls = 0;
        host->addMidi(5, c.status, c.data1, c.data2);
        host->render(in.data(), out.data(), 64, 96000);
        EXPECT_EQ(controller.programCalls, c.programCalls) << int(c.status) << " on " << c.rackChannel;
        EXPECT_EQ(controller.bankCalls, c.bankCalls) << int(c.status) << " on " << c.rackChannel;
        if (c.programCalls > 0) {
            EXPECT_EQ(controller.lastProgram, c.data1);
        }
        if (c.bankCalls > 0) {
            EXPECT_EQ(controller.lastBank, c.data2);
        }
    }
}

TEST_F(InstrumentEngine, AllSoundOffResetsEveryUnitOnceAndPowerStatesFreezeThem)
{
    startAt(96000);
    CountingUnit& a = addUnit(std::make_unique<CountingUnit>(1000));
    CountingUnit& b = addUnit(std::make_unique<CountingUnit>(2000));
    HostBuffers in(2, 64), out(2, 64);

    host->addMidi(0, 0xB7, 121, 0); // reset all controllers: not the instrument's
    host->render(in.data(), out.data(), 64, 96000);
    EXPECT_EQ(a.suspends + a.resumes + b.suspends + b.resumes, 0);

    host->addMidi(3, 0xB7, 120, 0);
    host->render(in.data(), out.data(), 64, 96000);
    for (CountingUnit* unit : {&a, &b}) {
        EXPECT_EQ(unit->suspends, 1);
        EXPECT_EQ(unit->resumes, 1);
    }
    EXPECT_FALSE(instrument->isSuspended());

    // Pass-through and mute freeze the units once; processing thaws them once.
    for (int32_t state : {DB::SoundDatabase::kPowerPassThrough, DB::SoundDatabase::kPowerMuted}) {
        sound()->setEnginePowerState(state);
        for (int i = 0; i < 3; ++i)
            host->render(in.data(), out.data(), 64, 96000);
    }
    EXPECT_EQ(a.suspends, 2);
    EXPECT_EQ(a.resumes, 1);
    sound()->setEnginePowerState(DB::SoundDatabase::kPowerProcessing);
    host->render(in.data(), out.data(), 64, 96000);
    host->render(in.data(), out.data(), 64, 96000);
    EXPECT_EQ(a.suspends, 2);
    EXPECT_EQ(a.resumes, 2);
    EXPECT_FALSE(a.suspended);
}

TEST_F(InstrumentEngine, ResetNeedsTheTestAutomationSwitch)
{
    startAt(96000);
    CountingUnit& unit = addUnit(std::make_unique<CountingUnit>());
    instrument->reset();
    EXPECT_EQ(unit.suspends + unit.resumes, 0);
    services.testAutomation = true;
    instrument->reset();
    EXPECT_EQ(unit.suspends, 1);
    EXPECT_EQ(unit.resumes, 1);
}

// ---- idle service and life cycle

TEST_F(InstrumentEngine, IdleServiceTakesOverWhenTheAudioThreadStops)
{
    startAt(96000);
    HostBuffers in(2, 64), out(2, 64);
    host->render(in.data(), out.data(), 64, 96000);
    EXPECT_TRUE(instrument->isAudioRunning());
    const auto post = [&](int32_t slot) {
        instrument->postEvent(InstrumentEventRecord::of(AUDIO::ABAutomationEvent(slot, 0.5f), 0));
    };

    post(1);
    for (int tick = 1; tick <= 4; ++tick) {
        instrument->idle();
        EXPECT_TRUE(instrument->isAudioRunning()) << tick;
    }
    EXPECT_EQ(control().count, 0u) << "the audio thread serves the queue";
    instrument->idle();
    EXPECT_FALSE(instrument->isAudioRunning());
    EXPECT_EQ(control().count, 1u) << "the fifth tick serves it";
    post(2);
    instrument->idle();
    EXPECT_EQ(control().count, 2u);

    host->render(in.data(), out.data(), 64, 96000);
    EXPECT_TRUE(instrument->isAudioRunning());

    instrument->markHostUpdatePending();
    instrument->idle();
    instrument->idle();
    EXPECT_EQ(host->reportAllCalls, 1);

    // The periodic work also clears an undo history whose clearing was deferred.
    instrument->setEditBufferSoundInfoUndoable(OVN::PM::PRS::VTSoundInfo());
    ASSERT_TRUE(root()->undoBuffer()->canUndo());
    root()->setClearUndoHistoryPending(true);
    instrument->idle();
    EXPECT_FALSE(root()->undoBuffer()->canUndo());

    root()->setReadingStateChunk(true);
    instrument->notifyHostParametersChanged(0, 4);
    EXPECT_EQ(host->parametersChangedCalls, 0);
    root()->setReadingStateChunk(false);
    instrument->notifyHostParametersChanged(0, 4);
    EXPECT_EQ(host->parametersChangedCalls, 1);
}

TEST_F(InstrumentEngine, LifeCycleBuildsOnceAndOwnsTheBrowser)
{
    const int32_t rootsBefore = DB::Database::liveCount();
    startAt(96000);
    EXPECT_TRUE(VellatoneInstrument::isLiveInstrument(instrument));
    DB::Database* first = root();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(instrument->initialize());
    EXPECT_EQ(root(), first);
    EXPECT_EQ(DB::Database::liveCount(), rootsBefore + 1);
    EXPECT_EQ(first->instrument(), instrument);
    EXPECT_NE(sound()->rack().audioRack(), nullptr);

    FakeManager* manager = services.last;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(services.folders, "/presets/rack \xc3\xa4|/presets/components");
    EXPECT_EQ(manager->instrument, instrument);
    EXPECT_EQ(manager->database(), first);
    EXPECT_EQ(instrument->browserController(), &manager->controller);

    // Edit-buffer changes are steps of the root database's undo history.
    OVN::PM::PRS::VTSoundInfo info;
    info.setName("Edge");
    instrument->setEditBufferSoundInfoUndoable(info);
    EXPECT_EQ(first->undoBuffer()->undoLabel(), "Set Sound Info");
    EXPECT_EQ(instrument->editBuffer().name(), "Edge");

    // Shut-down takes the databases but leaves the engine free to run again.
    instrument->shutdown();
    EXPECT_EQ(root(), nullptr);
    EXPECT_EQ(DB::Database::liveCount(), rootsBefore);
    EXPECT_EQ(host->suspendCount(), 0);
    EXPECT_EQ(instrument->browserManager(), manager);

    const VellatoneInstrument* gone = instrument;
    host->stop();
    instrument = nullptr;
    EXPECT_FALSE(VellatoneInstrument::isLiveInstrument(gone));
    EXPECT_EQ(services.managersDestroyed, 1);
}

TEST_F(InstrumentEngine, RunsWithoutBrowser)
{
    AUDIO::VellatoneInstrument::setServices(nullptr);
    startAt(96000);
    EXPECT_EQ(instrument->browserManager(), nullptr);
    HostBuffers in(2, 64), out(2, 64);
    host->addMidi(0, 0xC0, 3, 0);
    host->addMidi(1, 0xB0, 32, 3);
    host->render(in.data(), out.data(), 64, 96000);
    EXPECT_EQ(control().count, 2u);
}

} // namespace
