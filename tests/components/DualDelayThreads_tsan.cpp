// The dual delay's hand-over from the threads that change parameters and switch the unit to
// the audio thread that processes it and receives the host tempo: no data race, and once the
// writers are done the lanes settle on the last values written.

#include "components/delays/dsp/DualDelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using Dsp = OVN::DSP::DualDelay;

TEST(DualDelayThreads, SettersAndSwitchesMeetTheAudioThread)
{
    constexpr int kBlock = 64;
    constexpr int kRounds = 3000;
    Dsp delay;
    delay.initialize();
    delay.prepare(48000.0f, kBlock, 1);
    delay.switchOnNow(false);
    std::atomic<bool> writerDone{false};
    std::vector<float> left(kBlock), right(kBlock);
    bool finite = true;

    auto block = [&](int n) {
        for (int i = 0; i < kBlock; ++i) {
            left[static_cast<size_t>(i)] = std::sin(0.05f * static_cast<float>(n * kBlock + i));
            right[static_cast<size_t>(i)] = left[static_cast<size_t>(i)];
        }
        delay.process(left.data(), right.data(), kBlock);
        if (delay.isRunning())
            delay.updateSmoothing();
        for (float x : left)
            finite = finite && std::isfinite(x);
    };

    std::thread audio([&] {
        for (int n = 0; !writerDone.load(std::memory_order_acquire); ++n) {
            delay.setTempo(100.0 + (n % 40));
            block(n);
        }
    });
    std::thread writer([&] {
        for (int r = 0; r < kRounds; ++r) {
            const float x = static_cast<float>(r % 100) / 100.0f;
            delay.setParamTimeLeft(x);
            delay.setParamTimeRight(1.0f - x);
            delay.setParamPreDelayLeft(x * 0.1f);
            delay.setParamFeedbackLeft(x);
            delay.setParamCrossFeedback(0.5f);
            delay.setParamLevelLeft(x);
            delay.setParamMix(x);
            delay.setParamSync(r % 7 == 0);
            delay.setParamInputMute(r % 11 == 0);
            delay.onTap(r % 13 == 0);
            if (r % 17 == 0)
                delay.switchOff(r % 2 == 0);
            if (r % 17 == 5)
                delay.switchOnNow(r % 3 == 0);
        }
        delay.setParamSync(false);
        delay.setParamTimeLeft(0.5f);
        delay.setParamLevelLeft(0.25f);
        delay.setParamMix(0.75f);
        delay.setParamInputMute(false);
        delay.switchOnNow(true);
        writerDone.store(true, std::memory_order_release);
    });
    writer.join();
    audio.join();

    for (int n = 0; n < 40; ++n)
        block(n);
    EXPECT_TRUE(finite);
    EXPECT_EQ(delay.switchState(), OVN::DSP::EffectBase::kOn);
    EXPECT_FLOAT_EQ(delay.current(Dsp::kLevelLeft), 0.25f);
    EXPECT_FLOAT_EQ(delay.current(Dsp::kDry), 0.5f);
    EXPECT_FLOAT_EQ(delay.current(Dsp::kInput), 1.0f);
    EXPECT_NEAR(delay.current(Dsp::kTimeLeft), 0.50075f * 48000.0f, 1e-2f);
    EXPECT_LE(delay.getParamCrossFeedback() + delay.getParamFeedbackLeft(), 1.0f);
}
