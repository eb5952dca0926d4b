// DSP effect life cycle and switch, the stereo wrapper and the time-info broadcaster.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/dsp/TimeInfoRecord.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "engine/time/TimeInfoBroadcaster.h"
#include "support/RackFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

using OVN::DSP::EffectBase;
using vt_test::FakeEffect;

TEST(EffectBase, LifeCycle)
{
    FakeEffect e;
    EXPECT_EQ(e.lifeState(), 0);
    EXPECT_EQ(e.switchState(), 0);

    EXPECT_TRUE(e.initialize());
    EXPECT_EQ(e.lifeState(), 1);
    EXPECT_EQ(e.inits, 1);
    EXPECT_EQ(e.switchOffs, 1); // starts from a switched-off state
    EXPECT_FALSE(e.lastSwitchOffFade);
    EXPECT_FALSE(e.initialize()) << "a second initialise is refused";
    EXPECT_EQ(e.inits, 1);

    e.prepare(48000.0f, 128, 2);
    e.prepare(48000.0f, 128, 1); // only the channel count changed
    EXPECT_EQ(e.prepares, 1);
    EXPECT_EQ(e.resets, 2);
    EXPECT_EQ(e.lifeState(), 2);
    EXPECT_EQ(e.channelCount(), 1);
    e.prepare(44100.0f, 128, 1);
    e.prepare(44100.0f, 64, 1);
    EXPECT_EQ(e.prepares, 3);
    e.prepare(std::numeric_limits<float>::quiet_NaN(), 64, 1);
    e.prepare(std::numeric_limits<float>::quiet_NaN(), 64, 1);
    EXPECT_EQ(e.prepares, 5) << "a rate that is not a number always prepares";

    e.deinitialize();
    EXPECT_EQ(e.lifeState(), 0);
    e.deinitialize();
    EXPECT_EQ(e.releases, 1);

    FakeEffect failing;
    failing.initResult = false;
    EXPECT_FALSE(failing.initialize());
    EXPECT_EQ(failing.lifeState(), 1);
}

TEST(EffectBase, SwitchWithFades)
{
    FakeEffect e;
    e.initialize();
    const int offsAfterInit = e.switchOffs;

    e.switchOff(true); // off already: nothing
    EXPECT_EQ(e.switchOffs, offsAfterInit);

    e.switchOnNow(true);
    EXPECT_EQ(e.switchState(), EffectBase::kOn);
    e.switchOnNow(true); // on already: nothing
    EXPECT_EQ(e.switchOns, 1);

    e.switchOff(true);
    EXPECT_EQ(e.switchState(), EffectBase::kSwitchingOff);
    EXPECT_TRUE(e.isRunning());
    e.switchOff(true); // the running fade-out continues
    EXPECT_EQ(e.switchOffs, offsAfterInit + 1);
    e.switchOff(false);
    EXPECT_EQ(e.switchState(), EffectBase::kOff);
    EXPECT_EQ(e.switchOffs, offsAfterInit + 2);

    // Switching on during a fade-out, and an effect ending its own fade.
    e.switchOnNow(false);
    e.switchOff(true);
    e.switchOnNow(true);
    EXPECT_EQ(e.switchState(), EffectBase::kOn);
    EXPECT_EQ(e.switchOns, 3);
    e.fadeOutDone(); // no fade runs: the switch-on is kept
    EXPECT_EQ(e.switchState(), EffectBase::kOn);
    e.switchOff(true);
    e.fadeOutDone();
    EXPECT_EQ(e.switchState(), EffectBase::kOff);
}

TEST(EffectBase, HeapObjectsAreAligned)
{
    for (int i = 0; i < 8; ++i) {
        auto e = std::make_unique<FakeEffect>();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e.get()) % ovn::memory::aligned_object::kAlignment, 0u);
    }
}

namespace {

using Stereo = OVN::DSP::EffectBaseStereo<FakeEffect>;

// Runs control blocks until the ramp has settled (bounded).
void runControlBlocks(Stereo& s, int count)
{
    for (int i = 0; i < count; ++i)
        s.controlStep();
}

} // namespace

TEST(EffectBaseStereo, LifeCycleReachesBothInstances)
{
    Stereo s;
    EXPECT_TRUE(s.initialize());
    EXPECT_EQ(s.left().lifeState(), 1);
    EXPECT_EQ(s.right().lifeState(), 1);
    s.prepare(96000.0f, 128, 2);
    EXPECT_EQ(s.left().sampleRate(), 96000.0f);
    EXPECT_EQ(s.right().blockSize(), 128);
    EXPECT_EQ(s.right().channelCount(), 2);

    s.switchOnNow(false);
    EXPECT_EQ(s.left().switchState(), EffectBase::kOn);
    EXPECT_EQ(s.right().switchState(), EffectBase::kOff) << "mono runs only the left instance";

    // Switching off with fade: the wrapper ends its fade when both instances have stopped.
    s.switchOff(true);
    EXPECT_EQ(s.switchState(), EffectBase::kSwitchingOff);
    s.controlStep();
    EXPECT_EQ(s.switchState(), EffectBase::kSwitchingOff);
    s.left().fadeOutDone();
    s.controlStep();
    EXPECT_EQ(s.switchState(), EffectBase::kOff);

    s.deinitialize();
    EXPECT_EQ(s.left().lifeState(), 0);
    EXPECT_EQ(s.right().releases, 1);
}

TEST(EffectBaseStereo, StereoSwitchWhileOffIsImmediate)
{
    Stereo s;
    s.initialize();
    s.prepare(48000.0f, 64, 2);
    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
    const int resets = s.left().resets;

    adaptor.set(&s, true, true);
    EXPECT_TRUE(s.isStereo());
    EXPECT_EQ(s.left().resets, resets + 1);
    EXPECT_TRUE(adaptor.get(&s, false));

    adaptor.set(&s, true, true); // same value: nothing
    EXPECT_EQ(s.left().resets, resets + 1);

    adaptor.set(&s, false, false); // cached only
    EXPECT_TRUE(s.isStereo());
    EXPECT_FALSE(adaptor.get(&s, true));
}

TEST(EffectBaseStereo, StereoSwitchWhileRunningFadesOutAndIn)
{
    Stereo s;
    s.initialize();
    s.prepare(48000.0f, 2048, 2); // blocks longer than 20 ms: the fades take one block each
    s.switchOnNow(false);
    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;

    adaptor.set(&s, true, true);
    EXPECT_FALSE(s.isStereo()) << "no change while the output is audible";
    EXPECT_TRUE(s.isStereoChangePending());

    s.controlStep(); // starts the fade-out
    EXPECT_EQ(s.ramp().target(0), 0.0f);
    EXPECT_TRUE(s.ramp().isRamping());
    EXPECT_FALSE(s.isStereo());
    EXPECT_LT(s.ramp().delta(0), 0.0f);

    s.controlStep(); // faded out: switch, then ask for the fade-in
    EXPECT_TRUE(s.isStereo());
    EXPECT_FALSE(s.isStereoChangePending());
    EXPECT_EQ(s.ramp().current(0), 0.0f);
    EXPECT_EQ(s.ramp().pending(0), 1.0f);
    EXPECT_EQ(s.left().switchState(), EffectBase::kOn);
    EXPECT_EQ(s.right().switchState(), EffectBase::kOn);
    EXPECT_EQ(s.switchState(), EffectBase::kOn);

    s.controlStep(); // the fade-in starts
    EXPECT_GT(s.ramp().delta(0), 0.0f);
    s.controlStep();
    EXPECT_EQ(s.ramp().current(0), 1.0f);

    // Back to mono: the right instance stops after the fade-out.
    adaptor.set(&s, false, true);
    runControlBlocks(s, 4);
    EXPECT_FALSE(s.isStereo());
    EXPECT_EQ(s.right().switchState(), EffectBase::kOff);
    EXPECT_EQ(s.left().switchState(), EffectBase::kOn);
    EXPECT_EQ(s.ramp().current(0), 1.0f);
}

TEST(EffectBaseStereo, RequestTakenBackBeforeTheFadeEnds)
{
    Stereo s;
    s.initialize();
    s.prepare(48000.0f, 2048, 2);
    s.switchOnNow(false);
    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
    adaptor.set(&s, true, true);
    s.controlStep();
    adaptor.set(&s, false, true); // back to what it was
    runControlBlocks(s, 3);
    EXPECT_FALSE(s.isStereo());
    EXPECT_FALSE(s.isStereoChangePending());
    EXPECT_EQ(s.ramp().current(0), 1.0f);
}

// Broadcaster.

namespace {

class RecordingListener : public OVN::DSP::TimeInfoListener {
public:
    explicit RecordingListener(uint32_t flags) : m_flags(flags) {}
    uint32_t timeInfoFlags() const override { return m_flags; }
    void setTempo(double bpm) override
    {
        ++tempoCalls;
        tempo = bpm;
    }
    void setSongPosition(double position, bool isPlaying) override
    {
        ++positionCalls;
        songPosition = position;
        playing = isPlaying;
    }
    void setTimeInfo(const OVN::DSP::TimeInfoRecord* record) override
    {
        ++transportCalls;
        lastRecord = record;
    }

    int tempoCalls = 0, positionCalls = 0, transportCalls = 0;
    double tempo = 0, songPosition = -1;
    bool playing = false;
    const OVN::DSP::TimeInfoRecord* lastRecord = reinterpret_cast<const OVN::DSP::TimeInfoRecord*>(1);

private:
    uint32_t m_flags;
};

} // namespace

TEST(TimeInfoBroadcaster, AddTellsCurrentStateAndRemoveDropsAllEntries)
{
    OVN::VLTR::TimeInfoBroadcaster b;
    RecordingListener both(3);
    b.addListener(&both);
    EXPECT_EQ(both.tempoCalls, 1);
    EXPECT_EQ(both.tempo, 120.0);
    EXPECT_EQ(both.positionCalls, 1);
    EXPECT_EQ(both.songPosition, 0.0);

    RecordingListener transport(4);
    b.addListener(&transport);
    EXPECT_EQ(transport.transportCalls, 1);
    EXPECT_EQ(transport.lastRecord, nullptr) << "no record outside an update";

    b.addListener(&both); // listed twice
    b.removeListener(&both);
    OVN::DSP::TimeInfoRecord record;
    record.tempo = 90.0f;
    record.songPosition = 4.0;
    b.update(&record);
    EXPECT_EQ(both.tempoCalls, 2) << "removed from both lists";
    EXPECT_EQ(transport.transportCalls, 2);
    EXPECT_EQ(transport.lastRecord, &record);
}

TEST(TimeInfoBroadcaster, UpdateSendsOnlyChanges)
{
    OVN::VLTR::TimeInfoBroadcaster b;
    RecordingListener tempo(1), position(2), transport(4);
    b.addListener(&tempo);
    b.addListener(&position);
    b.addListener(&transport);

    OVN::DSP::TimeInfoRecord record;
    record.tempo = 133.0f;
    record.songPosition = 8.5;
    record.flags = OVN::DSP::TimeInfoRecord::kPlaying;
    b.update(&record);
    b.update(&record);
    EXPECT_EQ(tempo.tempoCalls, 2); // add + one change
    EXPECT_EQ(tempo.tempo, 133.0);
    EXPECT_EQ(position.positionCalls, 2);
    EXPECT_TRUE(position.playing);
    EXPECT_EQ(transport.transportCalls, 3); // add + every update

    // The playing state alone does not reach the position listeners.
    record.flags = 0;
    b.update(&record);
    EXPECT_EQ(position.positionCalls, 2);
    EXPECT_FALSE(b.isPlaying());

    b.update(nullptr);
    EXPECT_EQ(transport.transportCalls, 4);
    EXPECT_EQ(b.tempo(), 133.0);

    b.resendTempo();
    EXPECT_EQ(tempo.tempoCalls, 3);
}
