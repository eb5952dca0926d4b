#include "engine/ab/AudioBlock.h"
#include "media/metronome/MetronomAudioData.h"
#include "media/metronome/MetronomClickState.h"
#include "dsp/tempo/TempoTap.h"
#include "media/metronome/TimeSignature.h"
#include "media/stream/StreamFactory.h"
#include "media/wave/WaveDecoderStream.h"
#include "media/wave/WaveEncoderStream.h"
#include "support/WaveFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using namespace OVN::VLTR::COMP;
using namespace vt_media_test;

constexpr float kRate = 48000.0f;
// One-frame click samples, so every click is one impulse whose height tells the sample.
constexpr float kFirstLevel = 1.0f;
constexpr float kSecondLevel = 0.5f;

struct Click {
    int64_t frame;
    float level;
    bool operator==(const Click&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Click& c)
{
    return out << "{" << c.frame << ", " << c.level << "}";
}

class Metronome {
public:
    Metronome()
    {
        state.firstClick.allocate(2, 1);
        state.secondClick.allocate(2, 1);
        for (uint32_t c = 0; c < 2; ++c) {
            state.firstClick.channel(c)[0] = kFirstLevel;
            state.secondClick.channel(c)[0] = kSecondLevel;
        }
        data.setClickState(&state);
        data.initialize();
        data.prepare(kRate, 128, 2);
        data.setMuted(false);
    }

    // Runs `frames` frames in internal blocks of the given sizes (cycled) and lists the clicks.
    std::vector<Click> run(int64_t frames, std::vector<int32_t> blocks = {128})
    {
        std::vector<Click> clicks;
        std::vector<float> left(128), right(128);
        size_t next = 0;
        for (int64_t done = 0; done < frames;) {
            const int32_t n = int32_t(std::min<int64_t>(blocks[next++ % blocks.size()], frames - done));
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            data.setOutputChannels(left.data(), right.data());
            data.processClicks(n);
            for (int32_t f = 0; f < n; ++f) {
                EXPECT_EQ(left[f], right[f]);
                if (left[f] != 0.0f)
                    clicks.push_back({clicks_offset + done + f, left[f]});
            }
            done += n;
        }
        clicks_offset += frames;
        return clicks;
    }

    MetronomClickState state;
    MetronomAudioData data;
    int64_t clicks_offset = 0;
};

TEST(MetronomClicks, TimeSignaturesClickInTempoWithAccentsAndSilences)
{
    struct Case {
        int32_t signature;
        float bpm;
        std::vector<int32_t> blocks;
        std::vector<Click> expected; // the first two bars
        int32_t interval;
    };
    const float a = kFirstLevel;
    const float b = kSecondLevel;
    const Case cases[] = {
        // 4/4 at 120: a click every 24000 samples; the downbeat takes the first sample.
        {3, 120.0f, {128}, {{0, a}, {24000, b}, {48000, b}, {72000, b}, {96000, a}, {120000, b}, {144000, b}, {168000, b}}, 24000},
        // 6/8: three clicks per beat, only clicks 0 and 3 of the bar sound.
        {22, 120.0f, {100, 128, 37}, {{0, a}, {24000, b}, {48000, a}, {72000, b}}, 8000},
        // 5/4 (3+2): every click sounds, clicks 0 and 3 take the first sample.
        {6, 150.0f, {128, 1, 64}, {{0, a}, {19200, b}, {38400, b}, {57600, a}, {76800, b}, {96000, a}, {115200, b}, {134400, b}, {153600, a}, {172800, b}}, 19200},
        // 7/8 (3+4): clicks 0, 3 and 5 of seven eighths sound; the downbeat is accented.
        {24, 100.0f, {128}, {{0, a}, {43200, b}, {72000, b}, {100800, a}, {144000, b}, {172800, b}}, 14400},
    };
    for (const Case& c : cases) {
        Metronome m;
        m.data.applyTimeSignature(c.signature);
        m.data.setBPM(c.bpm);
        EXPECT_EQ(m.data.interval(), c.interval) << c.signature;
        m.data.switchOnNow(false);
        const int64_t bar = int64_t(c.interval) * m.data.signature().upper;
        EXPECT_EQ(m.run(2 * bar, c.blocks), c.expected) << TimeSignatureTable()[size_t(c.signature)].name;
        EXPECT_EQ(m.data.barCounter(), 2); // the first downbeat completes the bar before it
    }
}

TEST(MetronomClicks, SwitchingOnStartsAtTheDownbeat)
{
    Metronome m;
    m.data.setBPM(120.0f);
    m.data.switchOnNow(false);
    m.run(30000);
    // Switched off and on again mid-bar: the next click is at once and is the downbeat.
    m.data.switchOff(false);
    EXPECT_TRUE(m.run(1000).empty());
    m.data.switchOnNow(false);
    const auto clicks = m.run(100);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (Click{31000, kFirstLevel}));
}

TEST(MetronomClicks, HiddenOrMutedMetronomeCountsSilently)
{
    Metronome visible;
    Metronome hidden;
    hidden.state.visible = false;
    Metronome muted;
    muted.data.setMuted(true);
    for (Metronome* m : {&visible, &hidden, &muted}) {
        m->data.setBPM(120.0f);
        m->data.switchOnNow(false);
    }
    EXPECT_EQ(visible.run(100000).size(), 5u);
    EXPECT_TRUE(hidden.run(100000).empty());
    EXPECT_TRUE(muted.run(100000).empty());
    EXPECT_EQ(hidden.data.beatIndex(), visible.data.beatIndex());
    EXPECT_EQ(hidden.data.position(), visible.data.position());
    EXPECT_EQ(muted.data.barCounter(), visible.data.barCounter());
}

TEST(MetronomClicks, BusySampleMutexCostsTheBlock)
{
    Metronome m;
    m.data.switchOnNow(false);
    {
        std::lock_guard lock(m.state.sampleMutex); // same thread: try_lock on a std::mutex fails
        std::thread audio([&] { EXPECT_TRUE(m.run(128).empty()); });
        audio.join();
    }
    EXPECT_EQ(m.data.position(), 0); // nothing counted
    EXPECT_EQ(m.run(128).size(), 1u);
}

TEST(MetronomClicks, VolumeLaw)
{
    Metronome m;
    m.data.setVolume(0.0f);
    EXPECT_EQ(m.data.gain(), 0.0f);
    m.data.setVolume(1.0f);
    EXPECT_NEAR(20.0 * std::log10(m.data.gain()), 6.02, 0.005);
    m.data.setVolume(2.0f); // clamped
    EXPECT_NEAR(m.data.gain(), 2.0f, 1e-4);
    m.data.setVolume(0.5f);
    EXPECT_NEAR(m.data.gain(), (std::pow(10.0, 46.8678 * 0.5 / 20.0) - 1.0) * 0.009112009, 1e-6);
    m.data.setVolume(1.0f);
    m.data.switchOnNow(false);
    const auto clicks = m.run(128);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_NEAR(clicks[0].level, 2.0f * kFirstLevel, 1e-4);
}

TEST(MetronomClicks, TwoTapsSetTheTempoAndRestartTheBarAfterTheWindow)
{
    Metronome m;
    m.data.setBPM(90.0f);
    m.data.switchOnNow(false);
    m.run(10000);
    // The detector's first tap 500 ms ago; onTap makes the second now.
    const double now = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    m.state.tempoTap.tapAt(now - 500.0);
    m.data.onTap(true);
    EXPECT_NEAR(m.data.getBPM(), 120.0f, 0.5f);
    EXPECT_NEAR(m.data.storedTempo(), m.data.getBPM(), 1e-6);
    const int32_t window = m.data.tapWait();
    EXPECT_NEAR(window, 48000 * 0.525, 48000 * 0.002); // 1.05 x the tapped interval
    // The tap restarts the downbeat's sample at once; the window holds further clicks back;
    // the bar then restarts on the downbeat at the start of the block where the window ends.
    const int64_t start = m.clicks_offset;
    const auto clicks = m.run(window + 128 * 3);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0], (Click{start, kFirstLevel}));
    EXPECT_EQ(clicks[1], (Click{start + (window / 128) * 128, kFirstLevel}));
    EXPECT_EQ(m.data.beatIndex(), 0);
}

TEST(MetronomClicks, TapWhileSyncedChangesNothing)
{
    Metronome m;
    m.data.setSync(true);
    const float bpm = m.data.getBPM();
    m.state.tempoTap.tapAt(0.0);
    m.data.onTap(true);
    EXPECT_EQ(m.data.getBPM(), bpm);
    EXPECT_EQ(m.data.tapWait(), 0);
    EXPECT_EQ(m.state.tempoTap.tapCount(), 1);
}

TEST(MetronomClicks, FollowsTheHostWhileSynced)
{
    Metronome m;
    m.data.setSync(true);
    m.data.switchOnNow(false);
    OVN::DSP::TimeInfoRecord record;
    record.flags = OVN::DSP::TimeInfoRecord::kPlaying | OVN::DSP::TimeInfoRecord::kBarStartValid;
    record.tempo = 90.0f;
    record.songPosition = 2.25; // beat 2 of the bar, a quarter through it
    record.barStartPosition = 0.0;
    record.timeSignatureNumerator = 3;
    record.timeSignatureDenominator = 4;
    m.data.setTimeInfo(&record);
    EXPECT_EQ(m.data.signature().upper, 3);
    EXPECT_EQ(m.data.tableIndex(), 2); // "3/4"
    EXPECT_EQ(m.data.interval(), 32000);
    EXPECT_EQ(m.data.position(), 8000);
    EXPECT_EQ(m.data.beatIndex(), 2);
    // The host moved the beat: it clicks at once on the host's beat, then on the boundaries.
    auto clicks = m.run(24000 + 32000 + 10);
    ASSERT_EQ(clicks.size(), 1u); // while the host plays, only host beat changes click
    EXPECT_EQ(clicks[0], (Click{0, kSecondLevel}));

    // Host stopped: the metronome clicks on its own at the host's last tempo. A record
    // without a tempo changes nothing.
    record.flags = 0;
    m.data.setTimeInfo(&record);
    record.tempo = 0.0f;
    m.data.setTimeInfo(&record);
    EXPECT_EQ(m.data.interval(), 32000);
    EXPECT_FALSE(m.data.hostPlaying());
    clicks = m.run(64000);
    ASSERT_GE(clicks.size(), 2u);
    EXPECT_EQ(clicks[1].frame - clicks[0].frame, 32000);
}

TEST(MetronomClicks, PublishesItsClockWhileFree)
{
    Metronome m;
    m.data.setBPM(120.0f);
    m.data.switchOnNow(false);
    m.run(36000); // clicks at 0 (beat 0, bar 1) and 24000 (beat 1), then half an interval
    const OVN::DSP::TimeInfoRecord record = m.data.makeTimeInfo();
    EXPECT_EQ(record.flags, OVN::DSP::TimeInfoRecord::kPlaying);
    EXPECT_EQ(record.tempo, 120.0f);
    EXPECT_DOUBLE_EQ(record.songPosition, 4 + 1.5);
    EXPECT_EQ(record.songPositionBeats, 5);
    EXPECT_EQ(record.songPositionTicks, 120000u);
    EXPECT_EQ(record.timeSignatureNumerator, 4);
    EXPECT_EQ(record.timeSignatureDenominator, 4);
    EXPECT_EQ(record.cycleEnd, 1.0);
}

TEST(MetronomTimeSignatures, TableAndMatching)
{
    const auto& table = TimeSignatureTable();
    EXPECT_EQ(table[3].name, "4/4");
    EXPECT_EQ(table[28].silenceMask, 0x249u);
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(findTimeSignature(table[i]), int32_t(i)) << table[i].name;
    TimeSignature odd = table[3];
    odd.name = "renamed";
    EXPECT_EQ(findTimeSignature(odd), 3); // the name is not compared
    odd.multiple = 2.0f;
    EXPECT_EQ(findTimeSignature(odd), 0);
}

TEST(MetronomTempoTap, SeriesOfTaps)
{
    OVN::DSP::TempoTap tap(20.0);
    tap.tapAt(0);
    EXPECT_FALSE(tap.hasTempo());
    EXPECT_EQ(tap.averageIntervalMs(), 0.0);
    tap.tapAt(500);
    EXPECT_DOUBLE_EQ(60000.0 / tap.averageIntervalMs(), 120.0);
    tap.tapAt(1020); // a little late: still the series
    EXPECT_EQ(tap.tapCount(), 3);
    EXPECT_DOUBLE_EQ(tap.averageIntervalMs(), 510.0);
    tap.tapAt(2500); // far too late: a new series
    EXPECT_EQ(tap.tapCount(), 1);
    tap.tapAt(6000); // 3.5 s: below 20 BPM, starts over
    EXPECT_EQ(tap.tapCount(), 1);
}

TEST(MetronomClickSamples, LoadsAtTheRackRateAndRefusesBadFiles)
{
    if (OVN::MEDIA::findStreamFactory(OVN::MEDIA::extensionFactories(), "wav", true, nullptr, nullptr, false) == nullptr)
        OVN::MEDIA::registerWaveDecoder();
    Metronome m;
    const auto dir = std::filesystem::path(testing::TempDir());
    const auto path = dir / "click-44100.wav";
    int status = 0;
    run("sox -r 44100 -n -r 44100 -c 1 -b 16 " + quoted(path) + " synth 441s sine 1000 2>&1", &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(m.data.loadFirstClickFile(path));
    EXPECT_EQ(m.data.clickFilePath(), path);
    EXPECT_EQ(m.state.firstClick.channelCount(), 2u);
    EXPECT_EQ(m.state.firstClick.frameCount(), 480u); // 441 frames at 48000 Hz
    EXPECT_TRUE(m.state.sampleLoaded);
    // Both channels carry the mono click.
    float peak = 0.0f;
    for (uint32_t f = 0; f < 480; ++f) {
        EXPECT_EQ(m.state.firstClick.channel(0)[f], m.state.firstClick.channel(1)[f]);
        peak = std::max(peak, std::fabs(m.state.firstClick.channel(0)[f]));
    }
    EXPECT_GT(peak, 0.5f);

    // A missing file and an undecodable one leave the block and the path as they were.
    const auto broken = dir / "broken.wav";
    writeFile(broken, Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
    EXPECT_FALSE(m.data.loadFirstClickFile(dir / "missing.wav"));
    EXPECT_FALSE(m.data.loadFirstClickFile(broken));
    EXPECT_EQ(m.data.clickFilePath(), path);
    EXPECT_EQ(m.state.firstClick.frameCount(), 480u);
}

} // namespace
