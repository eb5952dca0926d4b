// Stereo amplifier wrapper: channel routing in mono and stereo, the 20 ms fade of a stereo
// change, fade lengths, and a wrapper that is off leaving the buffers alone.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using OVN::DSP::EffectBase;
using OVN::DSP::EffectBaseStereoBase;

namespace {

// One-channel stand-in: both outputs = gain x mean of the inputs; a switch-off ends at the
// next control update.
class Doubler : public EffectBase {
public:
    void processBlock(float* const* in, float* const* out, int32_t frames)
    {
        ++blocks;
        for (int32_t i = 0; i < frames; ++i) {
            const float y = 2.0f * 0.5f * (in[0][i] + in[1][i]);
            out[0][i] = y;
            out[1][i] = y;
        }
    }
    void updateControl()
    {
        if (switchState() == kSwitchingOff)
            endFadeOut();
    }
    int blocks = 0;
    int resets = 0;

protected:
    bool init() override { return true; }
    void release() override {}
    void prepareEffect(float, int32_t, int32_t) override {}
    void resetEffect() override { ++resets; }
    void switchOn(bool) override {}
    void switchOffEffect(bool) override {}
};

using Stereo = OVN::DSP::EffectBaseStereo<Doubler>;

struct Buffers {
    explicit Buffers(int n) : l(n), r(n), w2(n, 7.0f), w3(n, 7.0f) {}
    void fill(float left, float right)
    {
        std::fill(l.begin(), l.end(), left);
        std::fill(r.begin(), r.end(), right);
    }
    float* const* channels()
    {
        ptr[0] = l.data();
        ptr[1] = r.data();
        ptr[2] = w2.data();
        ptr[3] = w3.data();
        return ptr;
    }
    std::vector<float> l, r, w2, w3;
    float* ptr[4];
};

std::unique_ptr<Stereo> running(float rate, int block)
{
    auto s = std::make_unique<Stereo>();
    s->initialize();
    s->prepare(rate, block, 2);
    s->switchOnNow(false);
    return s;
}

} // namespace

TEST(AmpStereoWrapper, FadeLengthInBlocks)
{
    const struct {
        float rate;
        int block, blocks;
    } cases[] = {{88200.0f, 128, 14}, {176399.0f, 128, 28}, {48000.0f, 128, 8}, {8000.0f, 128, 1}, {4000.0f, 128, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(EffectBaseStereoBase::fadeLengthBlocks(c.rate, c.block), c.blocks) << c.rate;
}

TEST(AmpStereoWrapper, MonoAndStereoRouting)
{
    auto s = running(48000.0f, 16);
    Buffers b(16);
    b.fill(1.0f, 3.0f);
    Stereo::processFunction(s.get(), 16, b.channels());
    EXPECT_EQ(b.l[0], 4.0f) << "mono: the left instance takes both channels";
    EXPECT_EQ(b.r[5], 4.0f);
    EXPECT_EQ(b.w2[0], 7.0f) << "work buffers only scaled by a running fade";
    EXPECT_EQ(s->right().blocks, 0);
    Stereo::controlFunction(s.get());

    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
    s->switchOff(false);
    adaptor.set(s.get(), true, true); // off: at once
    s->switchOnNow(false);
    EXPECT_TRUE(s->isStereo());
    EXPECT_EQ(s->right().switchState(), EffectBase::kOn);
    b.fill(1.0f, 3.0f);
    s->processStereo(16, b.channels());
    EXPECT_EQ(b.l[3], 2.0f) << "stereo: each side through its own instance";
    EXPECT_EQ(b.r[3], 6.0f);
    EXPECT_EQ(s->right().blocks, 1);
}

TEST(AmpStereoWrapper, StereoChangeFadesOutSwitchesAtSilenceAndFadesIn)
{
    const int block = 128;
    auto s = running(48000.0f, block); // 8 blocks each way
    OVN::VLTR::COMP::ComponentStereoAdaptor adaptor;
    Buffers b(block);
    std::vector<float> gains;
    int switchedAt = -1;
    adaptor.set(s.get(), true, true);
    for (int n = 0; n < 24; ++n) {
        b.fill(0.5f, 0.5f);
        s->processStereo(block, b.channels());
        gains.insert(gains.end(), b.l.begin(), b.l.end());
        s->control();
        if (switchedAt < 0 && s->isStereo())
            switchedAt = n;
    }
    // The request is seen at the first control call; 8 blocks down, the switch, one silent
    // block, 8 blocks up.
    EXPECT_EQ(switchedAt, 8);
    EXPECT_FLOAT_EQ(gains[block - 1], 1.0f);
    EXPECT_NEAR(gains[block + 4 * block - 1], 0.5f, 1e-4f);
    EXPECT_NEAR(gains[9 * block - 1], 0.0f, 1e-6f);
    EXPECT_EQ(gains[10 * block - 1], 0.0f);
    EXPECT_NEAR(gains[14 * block - 1], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(gains[18 * block - 1], 1.0f);
    for (size_t i = 1; i < gains.size(); ++i)
        ASSERT_LE(std::fabs(gains[i] - gains[i - 1]), 1.0f / (8 * block) + 1e-6f) << "no step at " << i;
    EXPECT_EQ(s->right().switchState(), EffectBase::kOn);
}

TEST(AmpStereoWrapper, WrapperOffLeavesAllBuffersUntouched)
{
    Stereo s;
    s.initialize();
    s.prepare(44100.0f, 8, 2);
    Buffers b(8);
    b.fill(0.25f, -0.5f);
    Stereo::processFunction(&s, 8, b.channels());
    EXPECT_EQ(b.l[0], 0.25f);
    EXPECT_EQ(b.r[7], -0.5f);
    EXPECT_EQ(b.w2[1], 7.0f);
    EXPECT_EQ(s.left().blocks, 0);
}

TEST(AmpStereoWrapper, SwitchOffWithFadeEndsWhenBothInstancesStop)
{
    auto s = running(48000.0f, 32);
    s->switchOff(true);
    EXPECT_EQ(s->switchState(), EffectBase::kSwitchingOff);
    Buffers b(32);
    s->processStereo(32, b.channels());
    s->control();
    EXPECT_EQ(s->switchState(), EffectBase::kOff);
    b.fill(0.5f, 0.25f);
    s->processStereo(32, b.channels());
    EXPECT_EQ(b.l[0], 0.5f) << "passes unprocessed once off";
}
