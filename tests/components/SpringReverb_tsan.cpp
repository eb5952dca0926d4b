// The spring reverb's and the cabinet air's hand-over of settings and switch requests from a
// user-interface thread to the audio thread: no data race, and once the writer is done the
// ramps settle at what it wrote last.

#include "components/cabinets/Air_VT.h"
#include "components/reverbs/SpringReverbStereo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using OVN::DSP::Air_VT;
using OVN::DSP::SpringReverbStereo;

TEST(SpringReverbThreads, SettersAndSwitchesRaceNothingWithTheAudioThread)
{
    constexpr int kBlock = 32;
    constexpr int kWrites = 3000;
    SpringReverbStereo reverb;
    ASSERT_TRUE(reverb.initialize());
    reverb.prepare(48000.0f, kBlock, 2);
    reverb.switchOnNow(false);
    std::atomic<bool> writerDone{false};

    std::thread audio([&] {
        std::vector<float> left(kBlock, 0.1f), right(kBlock, -0.1f);
        while (!writerDone.load(std::memory_order_acquire)) {
            float* io[2] = {left.data(), right.data()};
            if (reverb.isRunning())
                reverb.process(io, io, kBlock);
            reverb.updateBlock();
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i) {
            const float v = float(i % 100) / 100.0f;
            reverb.setParamReverbTime(v);
            reverb.setParamReverb(v);
            reverb.setParamSpringLength(v);
            reverb.setParamBass(v);
            reverb.setParamLowDamping(v);
            reverb.setParamHighDamping(v);
            reverb.setParamInputMute(i % 7 == 0);
            if (i % 50 == 10)
                reverb.switchOff(true);
            if (i % 50 == 30)
                reverb.switchOnNow(true);
        }
        reverb.setParamReverb(0.5f);
        writerDone.store(true, std::memory_order_release);
    });
    writer.join();
    audio.join();

    for (int b = 0; b < 4 * reverb.ramp().lengthBlocks(); ++b)
        reverb.updateBlock();
    EXPECT_FLOAT_EQ(reverb.ramp().current[SpringReverbStereo::kWetGainLane], 0.25f);
    EXPECT_TRUE(std::isfinite(reverb.ramp().current[SpringReverbStereo::kDecayLane]));
}

TEST(SpringReverbThreads, TheCabinetAirTakesItsAmountFromAnotherThread)
{
    constexpr int kBlock = 32;
    Air_VT air;
    ASSERT_TRUE(air.initialize());
    air.prepare(48000.0f, kBlock, 1);
    air.switchOnNow(false);
    std::atomic<bool> writerDone{false};

    std::thread audio([&] {
        std::vector<float> left(kBlock, 0.1f), right(kBlock, -0.1f);
        while (!writerDone.load(std::memory_order_acquire)) {
            float* io[2] = {left.data(), right.data()};
            if (air.isRunning())
                air.process(io, kBlock);
            air.advanceBlock();
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            air.setAir(float(i % 10) / 10.0f);
            if (i % 500 == 100)
                air.switchOff(true);
            if (i % 500 == 300)
                air.switchOnNow(true);
        }
        air.switchOnNow(false);
        air.setAir(0.6f);
        writerDone.store(true, std::memory_order_release);
    });
    writer.join();
    audio.join();

    for (int b = 0; b < 4 * air.rampBlocks(); ++b)
        air.advanceBlock();
    EXPECT_FLOAT_EQ(air.level(Air_VT::kLeftWetLane), 0.42f);
    EXPECT_FLOAT_EQ(air.level(Air_VT::kRightWetLane), 0.42f);
}
