// The instrument engine's steady state on the audio thread allocates nothing and never takes
// a blocking lock (the shared real-time counters): host blocks of varying sizes
// with MIDI, automation and queued controller events, through the converters and at the rack's
// own rate, in every power state and across their changes, with a unit in the audio rack.

#include "support/InstrumentFixture.h"
#include "tests/support/RealtimeCounters.h"

#include <gtest/gtest.h>

namespace {

using namespace instrument_test;
using EngineTest::HostBuffers;

constexpr uint32_t kBlockSizes[] = {64, 1, 511, 128, 1024, 37, 256, 2048, 3, 100, 441, 480};
constexpr uint32_t kLargestBlock = 2048;
constexpr int kRounds = 10;

class InstrumentRealtime : public InstrumentFixture, public testing::TestWithParam<uint32_t> {};

TEST_P(InstrumentRealtime, SteadyStateRenderAllocatesNothingAndNeverBlocks)
{
    const uint32_t rate = GetParam();
    startAt(rate);
    addProcessingUnit();
    CountingUnit& counting = addUnit(std::make_unique<CountingUnit>(2000));
    host->transport.flags = OVN::AB::TransportInfo::kPlaying | OVN::AB::TransportInfo::kTempoAndSignatureValid;
    HostBuffers in(2, kLargestBlock), out(2, kLargestBlock);
    for (uint32_t f = 0; f < kLargestBlock; ++f)
        in.channels[f % 2][f] = float(f % 97) / 97.0f;

    const int32_t states[] = {DB::SoundDatabase::kPowerProcessing, DB::SoundDatabase::kPowerPassThrough,
                              DB::SoundDatabase::kPowerProcessing, DB::SoundDatabase::kPowerMuted};
    auto renderRound = [&](bool counted) {
        size_t block = 0;
        for (uint32_t frames : kBlockSizes) {
            sound()->setEnginePowerState(states[block++ % std::size(states)]);
            host->queueParameterChange(frames % 7, 0.5f, frames / 2);
            host->addMidi(frames / 3, 0x90, 64, 90);
            host->addMidi(frames - 1, 0xB0, 120, 0); // all sound off: every unit reset
            host->transport.tempo = counted ? 100.0f + float(frames % 5) : 120.0f;
            if (counted) {
                vt_test::RealtimeScope scope;
                instrument->postEvent(
                    AUDIO::InstrumentEventRecord::of(AUDIO::ABAutomationEvent(int32_t(frames % 11), 0.5f), 4));
                host->render(in.data(), out.data(), frames, rate);
            } else {
                instrument->postEvent(AUDIO::InstrumentEventRecord::of(AUDIO::ABAutomationEvent(1, 0.5f), 4));
                host->render(in.data(), out.data(), frames, rate);
            }
        }
    };
    renderRound(false); // warm-up outside the scope

    const uint64_t allocations = vt_test::heapCallsTotal();
    const uint64_t locks = vt_test::blockingLocksTotal();
    const size_t received = control().count;
    const int64_t processed = g_framesProcessed.load();
    const int suspends = counting.suspends;
    for (int round = 0; round < kRounds; ++round)
        renderRound(true);
    EXPECT_EQ(vt_test::heapCallsTotal(), allocations);
    EXPECT_EQ(vt_test::blockingLocksTotal(), locks);
    // Every queued event was served by the audio thread (at least one per block).
    EXPECT_GE(control().count - received, size_t(kRounds) * std::size(kBlockSizes));
    EXPECT_FALSE(instrument->takeRackFailure());
    // The rack's unit ran and the units were suspended and resumed inside the counted rounds.
    EXPECT_GT(g_framesProcessed.load(), processed);
    EXPECT_GT(counting.suspends, suspends);
}

INSTANTIATE_TEST_SUITE_P(HostRates, InstrumentRealtime, testing::Values(44100u, 48000u, 96000u));

} // namespace
