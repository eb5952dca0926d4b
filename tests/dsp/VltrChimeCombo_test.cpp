// Chime combo model: defaults, setters and their ramps, switch fades, tremolo, supply
// settings, silence and the speaker load.

#include "dsp/amps/VltrChimeCombo.h"
#include "support/AmpHarness.h"
#include "support/AmpTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using OVN::DSP::EffectBase;
using OVN::DSP::SpeakerLoadRecord;
using OVN::DSP::VltrChimeCombo;
using vt_test::AmpHarness;

namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 128;

std::unique_ptr<VltrChimeCombo> preparedAmp(bool on)
{
    auto amp = std::make_unique<VltrChimeCombo>();
    EXPECT_TRUE(amp->initialize());
    amp->prepare(kRate, kBlock, 2);
    if (on)
        amp->switchOnNow(false);
    return amp;
}

} // namespace

TEST(VltrChimeCombo, DefaultsFillTheRampLanes)
{
    auto amp = preparedAmp(false);
    const float* lane = amp->ramp().current;
    const float expected[11] = {0.3155f, 0.3155f, 0.3155f, 0.3155f, 0.26845f, 0.0107904f,
                                0.15098f, 0.0f, 0.530955255f, 0.0104883f, 0.0242158f};
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(lane[i], expected[i], 2e-4f * std::max(1.0f, expected[i] * 10)) << "lane " << i;
    EXPECT_EQ(lane[11], 0.0f) << "switched off";
    EXPECT_EQ(amp->timeInfoFlags(), 3u);
    amp->setTempo(150.0);
    EXPECT_FLOAT_EQ(amp->beatsPerSecond(), 2.5f);
    EXPECT_FLOAT_EQ(amp->mainsVoltage(), 525.0f);
    EXPECT_TRUE(amp->tremoloOn());
    EXPECT_FLOAT_EQ(amp->tremoloAmplitude(), 25.0f);
}

TEST(VltrChimeCombo, SwitchedOffOutputIsTheMeanOfTheInputs)
{
    auto amp = preparedAmp(false);
    std::vector<float> l = {0.5f, -0.25f, 0.125f, 1.0f}, r = {0.25f, 0.75f, -0.5f, 0.0f};
    std::vector<float> left = l, right = r;
    float* pair[2] = {left.data(), right.data()};
    amp->processBlock(pair, pair, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(left[i], 0.5f * (l[i] + r[i]));
        EXPECT_EQ(right[i], left[i]);
    }
    amp->processBlock(pair, pair, 0); // nothing to do
}

TEST(VltrChimeCombo, SwitchOffWithFadeEndsAfterTheRamp)
{
    auto amp = preparedAmp(true);
    AmpHarness<VltrChimeCombo> h(*amp, kBlock);
    h.run(vt_test::pluckedGuitar(kRate, 0.2f, 0.5f));
    EXPECT_EQ(amp->ramp().current[11], 1.0f);
    amp->switchOff(true);
    EXPECT_EQ(amp->switchState(), EffectBase::kSwitchingOff);
    int blocks = 0;
    while (amp->switchState() != EffectBase::kOff && blocks < 100) {
        h.run(std::vector<float>(kBlock, 0.1f));
        ++blocks;
    }
    // 0.02 x 192000 / 512 rounds to 8 blocks of ramp (21 ms), one more to pick the switch up.
    EXPECT_EQ(amp->ramp().lengthBlocks(), 8);
    EXPECT_EQ(blocks, 9);
    EXPECT_EQ(amp->ramp().current[11], 0.0f);
}

TEST(VltrChimeCombo, SettersRampWhileOnAndJumpWhileOff)
{
    auto amp = preparedAmp(false);
    AmpHarness<VltrChimeCombo> h(*amp, kBlock);
    amp->setParamNormalVolume(1.0f);
    amp->updateControl(); // the wrapper calls it every block, on or off
    EXPECT_NEAR(amp->ramp().current[6], 0.9684f * 1.03265548f, 1e-4f) << "no ramp while off";

    amp->switchOnNow(false);
    h.run(std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(amp->ramp().current[11], 1.0f) << "switched on without fade";
    amp->setParamBrilliantVolume(1.0f);
    h.run(std::vector<float>(kBlock, 0.0f)); // picked up; the control update starts the ramp
    EXPECT_NEAR(amp->ramp().current[4], 0.26845f, 1e-4f);
    h.run(std::vector<float>(kBlock, 0.0f));
    const float halfway = amp->ramp().current[4];
    EXPECT_GT(halfway, 0.27f);
    EXPECT_LT(halfway, 1.7f) << "ramping";
    for (int i = 0; i < 10; ++i)
        h.run(std::vector<float>(kBlock, 0.0f));
    EXPECT_NEAR(amp->ramp().current[4], 0.9684f * 1.83606136f, 1e-4f);
    EXPECT_EQ(amp->ramp().current[8], 0.0f) << "bright weight at the top";

    amp->setParamToneCut(1.0f);
    amp->setParamTreble(1.0f);
    amp->setParamBass(0.0f);
    for (int i = 0; i < 12; ++i)
        h.run(std::vector<float>(kBlock, 0.0f));
    const float* lane = amp->ramp().current;
    EXPECT_EQ(lane[0], 0.0f);
    EXPECT_EQ(lane[1], 0.0f);
    EXPECT_FLOAT_EQ(lane[2], 0.631f);
    EXPECT_FLOAT_EQ(lane[3], 0.631f);
    EXPECT_FLOAT_EQ(lane[5], 0.562f * 0.0092f);
    EXPECT_FLOAT_EQ(lane[9], 0.0839065909f);
    EXPECT_EQ(lane[10], 0.0f);
}

TEST(VltrChimeCombo, TremoloDepthSpeedAndVT5Mode)
{
    auto amp = preparedAmp(true);
    AmpHarness<VltrChimeCombo> h(*amp, kBlock);
    h.run(std::vector<float>(kBlock * 4, 0.0f));
    EXPECT_NE(amp->tremoloPhase(), 0.0f);

    amp->setParamTremoloDepth(0.0f);
    h.run(std::vector<float>(kBlock, 0.0f));
    EXPECT_FALSE(amp->tremoloOn());
    amp->setParamTremoloDepth(0.4f);
    amp->updateControl();
    EXPECT_TRUE(amp->tremoloOn());
    EXPECT_EQ(amp->tremoloPhase(), 0.0f) << "restarts at phase 0";
    EXPECT_FLOAT_EQ(std::fabs(amp->tremoloAmplitude()), 20.0f);
    amp->setParamVT5Mode(true);
    amp->updateControl();
    EXPECT_FLOAT_EQ(std::fabs(amp->tremoloAmplitude()), 4.0f) << "one fifth";

    // Speed 1 is 7 Hz: each tremolo cycle is a positive and a negative half-wave, so the sign
    // of the amplitude flips 14 times a second.
    amp->setParamTremoloSpeed(1.0f);
    amp->setParamVT5Mode(false);
    int flips = 0;
    float sign = amp->tremoloAmplitude();
    for (int block = 0; block < static_cast<int>(kRate) / kBlock; ++block) {
        h.run(std::vector<float>(kBlock, 0.0f));
        if ((amp->tremoloAmplitude() > 0) != (sign > 0))
            ++flips;
        sign = amp->tremoloAmplitude();
    }
    EXPECT_NEAR(flips, 14, 1);
}

TEST(VltrChimeCombo, SupplySettings)
{
    auto amp = preparedAmp(true);
    amp->setParamHz(true);
    amp->setParamVariac(0.0f);
    amp->updateControl();
    EXPECT_FLOAT_EQ(amp->rippleIncrement(), 120.0f / (4.0f * kRate));
    EXPECT_FLOAT_EQ(amp->mainsVoltage(), 1.0f) << "the variac floor";
    amp->setParamVariac(1.0f);
    amp->setParamHz(false);
    amp->updateControl();
    EXPECT_FLOAT_EQ(amp->mainsVoltage(), 1050.0f);
    EXPECT_FLOAT_EQ(amp->rippleIncrement(), 100.0f / (4.0f * kRate));

    // The ripple phase sweeps -1..1 fifty times a second, sixty with the Hz switch on.
    AmpHarness<VltrChimeCombo> h(*amp, kBlock);
    for (const bool sixty : {false, true}) {
        amp->setParamHz(sixty);
        int wraps = 0;
        float previous = amp->ripplePhase();
        for (int block = 0; block < static_cast<int>(kRate) / kBlock; ++block) {
            h.run(std::vector<float>(kBlock, 0.0f));
            if (amp->ripplePhase() < previous)
                ++wraps;
            previous = amp->ripplePhase();
        }
        EXPECT_NEAR(wraps, sixty ? 60 : 50, 1);
    }
}

TEST(VltrChimeCombo, VolumesAtZeroAndSilentInputStaySilent)
{
    const auto guitar = vt_test::pluckedGuitar(kRate, 1.0f, 0.5f);
    auto loud = preparedAmp(true);
    AmpHarness<VltrChimeCombo> hl(*loud, kBlock);
    const double normal = vt_test::rms(hl.run(guitar));
    EXPECT_GT(normal, 1e-3);

    auto quiet = preparedAmp(false);
    quiet->setParamNormalVolume(0.0f);
    quiet->setParamBrilliantVolume(0.0f);
    quiet->switchOnNow(false);
    AmpHarness<VltrChimeCombo> hq(*quiet, kBlock);
    const auto out = hq.run(guitar);
    // What is left is the exponential table's interpolation error at -30 dB.
    EXPECT_LT(quiet->ramp().current[4], 2e-7f);
    EXPECT_LT(quiet->ramp().current[6], 2e-7f);
    EXPECT_EQ(quiet->ramp().current[8], 0.0f);
    EXPECT_LT(vt_test::rms(out), normal * 1e-3);

    // Silence: both power sides carry the same current, so ripple, sag and tremolo cancel.
    auto still = preparedAmp(true);
    still->setParamTremoloDepth(1.0f);
    still->setParamSag(1.0f);
    AmpHarness<VltrChimeCombo> hs(*still, kBlock);
    EXPECT_LT(vt_test::peak(hs.silence(static_cast<size_t>(kRate))), 1e-6);
}

TEST(VltrChimeCombo, SpeakerLoadChangesOnlySectionCAndTheOutputGain)
{
    auto amp = preparedAmp(true);
    SpeakerLoadRecord r{};
    for (float& v : r.values)
        v = -100.0f;
    r.values[18] = -200.0f;
    r.values[19] = 0.0f;
    r.values[20] = -3000.0f;
    r.values[21] = 0.0f;
    r.values[22] = 2.0f;
    r.values[23] = 0.5f;
    amp->setSpeakerLoad(3, &r);
    AmpHarness<VltrChimeCombo> h(*amp, kBlock);
    h.run(std::vector<float>(kBlock, 0.0f));
    const auto& c = amp->speakerLoad().active();
    EXPECT_EQ(c.b0[0], 0.0f);
    EXPECT_EQ(c.a1[1], 0.0f);
    EXPECT_FLOAT_EQ(c.b0[2], 2.0f);
    EXPECT_NE(c.a1[2], 0.0f);
    EXPECT_FLOAT_EQ(c.outputGain, 0.5f * VltrChimeCombo::kOutputGain);
    amp->setSpeakerLoad(27, &r);
    h.run(std::vector<float>(kBlock, 0.0f));
    EXPECT_FLOAT_EQ(amp->speakerLoad().active().b0[2], 1.0f);
    EXPECT_FLOAT_EQ(amp->speakerLoad().active().outputGain, VltrChimeCombo::kOutputGain);
}

TEST(VltrChimeCombo, ReleaseAndInitialiseAgain)
{
    auto amp = preparedAmp(true);
    amp->deinitialize();
    EXPECT_TRUE(amp->initialize());
    amp->prepare(44100.0f, 64, 2);
    amp->switchOnNow(false);
    AmpHarness<VltrChimeCombo> h(*amp, 64);
    const auto out = h.run(vt_test::pluckedGuitar(44100.0f, 0.3f, 0.5f));
    EXPECT_GT(vt_test::rms(out), 1e-4);
}
