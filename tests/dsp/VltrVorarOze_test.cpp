// Tweed lux model: tone-network lanes over the knob ranges, volume knees, the gliding
// variac, the bias node, the rest state and the output level without a speaker load.

#include "dsp/amps/VltrVorarOze.h"
#include "dsp/amps/VorarOzeToneFit.h"
#include "support/AmpHarness.h"
#include "support/AmpTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using OVN::DSP::EffectBase;
using OVN::DSP::VltrVorarOze;
using vt_test::AmpHarness;

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlock = 64;

std::unique_ptr<VltrVorarOze> preparedAmp(bool on)
{
    auto amp = std::make_unique<VltrVorarOze>();
    EXPECT_TRUE(amp->initialize());
    amp->prepare(kRate, kBlock, 2);
    if (on)
        amp->switchOnNow(false);
    return amp;
}

} // namespace

TEST(VltrVorarOze, ToneLanesStayValidOverTheKnobRanges)
{
    auto amp = preparedAmp(false);
    const float knobs[] = {0.0f, 0.03f, 0.045f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 0.97f, 1.0f};
    for (float n : knobs)
        for (float b : knobs)
            for (float t : knobs) {
                amp->setParamVolNormal(n);
                amp->setParamVolBright(b);
                amp->setParamTone(t);
                amp->updateControl();
                const float* L = amp->ramp().current;
                for (int lane : {0, 1, 2, 3, 8, 9, 10, 11, 16, 19}) {
                    ASSERT_GT(L[lane], 0.0f) << n << " " << b << " " << t << " lane " << lane;
                    ASSERT_LE(L[lane], 1.0f) << n << " " << b << " " << t << " lane " << lane;
                }
                for (int lane = 0; lane < 20; ++lane)
                    ASSERT_TRUE(std::isfinite(L[lane])) << lane;
                // The normal channel's three shares add up to its share of the mix (within the
                // fit, and the floor that keeps the third share positive).
                const double sn = n > 0.045f ? 1.0 / (2.0 - OVN::DSP::VorarOzeToneFit::taper(n))
                                             : n / 0.045 * 0.500343706702105;
                ASSERT_NEAR(L[12] + L[13] + L[17], sn, 0.002 + 0.12 * sn) << n << " " << t;
            }
}

TEST(VltrVorarOze, VolumeKneeMutesAChannel)
{
    auto amp = preparedAmp(false);
    amp->setParamVolNormal(0.0f);
    amp->setParamVolBright(0.0f);
    amp->updateControl();
    const float* L = amp->ramp().current;
    for (int lane : {12, 13, 17, 14, 15, 18})
        EXPECT_EQ(L[lane], 0.0f) << lane;
    amp->setParamVolNormal(0.045f);
    amp->updateControl();
    EXPECT_NEAR(L[12] + L[13] + L[17], 0.500343706702105, 0.03);
}

TEST(VltrVorarOze, VariacGlidesHalfAVoltPerControlBlock)
{
    auto amp = preparedAmp(false);
    amp->setParamVariac(0.5f + 100.0f / 1190.0f); // 695 V, taken at once while off
    amp->updateControl();
    EXPECT_FLOAT_EQ(amp->mainsVoltage(), 695.0f);
    EXPECT_FLOAT_EQ(amp->plateScale(), 726.0f / (0.5882353f * 695.0f));

    amp->switchOnNow(false);
    amp->setParamVariac(0.5f); // back to 595 V while running
    AmpHarness<VltrVorarOze> h(*amp, kBlock);
    int blocks = 0;
    while (std::fabs(amp->mainsVoltage() - 595.0f) > 1e-3f && blocks < 1000) {
        h.run(std::vector<float>(kBlock, 0.0f));
        ++blocks;
    }
    EXPECT_EQ(blocks, 200);
    EXPECT_FLOAT_EQ(amp->plateScale(), 2.0742857f);

    amp->setParamVariac(0.0f);
    amp->updateControl();
    EXPECT_FLOAT_EQ(amp->variacSetting(), 5.0f) << "the variac floor";
}

TEST(VltrVorarOze, BiasKnobScalesTheCathodeNode)
{
    auto amp = preparedAmp(true);
    AmpHarness<VltrVorarOze> h(*amp, kBlock);
    amp->setParamBias(0.0f);
    h.run(std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(amp->cathodeNode(), 0.0f) << "no cathode feedback";
    amp->setParamBias(1.0f);
    h.run(std::vector<float>(kBlock, 0.0f));
    EXPECT_LT(amp->cathodeNode(), -10.0f);
}

TEST(VltrVorarOze, RestsNearItsRestValuesAndOutputsLittleInSilence)
{
    auto amp = preparedAmp(true);
    AmpHarness<VltrVorarOze> h(*amp, kBlock);
    const auto out = h.silence(static_cast<size_t>(kRate));
    // The 2.5 % bias mismatch leaves a small standing difference current (tube B ahead).
    EXPECT_GT(amp->outputNode(1), 0.0f);
    EXPECT_LT(amp->outputNode(1), 10.0f);
    EXPECT_NEAR(amp->outputNode(2), 312.44f, 0.1f * 312.44f);
    EXPECT_NEAR(amp->outputNode(3), 349.47f, 0.1f * 349.47f);
    EXPECT_LT(vt_test::peak(out, out.size() / 2), 1e-3);
    EXPECT_EQ(amp->follower(), 0.0f);
}

TEST(VltrVorarOze, FlatLoadIsTheOutputConstant)
{
    auto amp = preparedAmp(true);
    const auto& c = amp->speakerLoad().active();
    EXPECT_FLOAT_EQ(c.b0[2], VltrVorarOze::kOutputConstant);
    EXPECT_EQ(c.outputGain, 1.0f);
    AmpHarness<VltrVorarOze> h(*amp, kBlock);
    const auto out = h.run(vt_test::pluckedGuitar(kRate, 0.5f, 0.5f));
    EXPECT_GT(vt_test::rms(out), 1e-3);
}
