// The drive and wah channel pairs under a writer thread: parameter writes through the value
// adaptors, stereo switches and lamp reads on one thread while the audio thread processes
// and steps the stereo wrapper. No data race, finite output, and once the writer is done
// both channels settle on the last values written.

#include "components/drives/dsp/Zuduzara.h"
#include "components/filters/dsp/WahWah.h"
#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/EffectGetValueAdaptorStereo.h"
#include "engine/parameters/EffectValueChangeAdaptorStereo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr float kRate = 48000.0f;

// Runs the wrapper on an audio thread until `write` (called with the write index on a
// second thread) has been called `writes` times; then a few more blocks settle it.
template <class D, class Write>
void runWithWriter(OVN::DSP::EffectBaseStereo<D>& wrapper, int writes, Write write)
{
    wrapper.initialize();
    wrapper.prepare(kRate, kBlock, 1);
    wrapper.switchOnNow(false);
    std::vector<float> buffers(4 * kBlock, 0.0f);
    float* channels[4] = {&buffers[0], &buffers[kBlock], &buffers[2 * kBlock], &buffers[3 * kBlock]};
    std::atomic<bool> writerDone{false};
    bool finite = true;
    auto block = [&](int n) {
        for (int i = 0; i < kBlock; ++i) {
            channels[0][i] = 0.3f * std::sin(0.05f * static_cast<float>(n * kBlock + i));
            channels[1][i] = 0.2f * std::sin(0.07f * static_cast<float>(n * kBlock + i));
        }
        wrapper.processStereo(kBlock, channels);
        wrapper.control();
        for (int i = 0; i < kBlock; ++i)
            finite = finite && std::isfinite(channels[0][i]) && std::isfinite(channels[1][i]);
    };
    std::thread audio([&] {
        for (int n = 0; !writerDone.load(std::memory_order_acquire); ++n)
            block(n);
    });
    std::thread writer([&] {
        for (int i = 0; i < writes; ++i)
            write(i);
        writerDone.store(true, std::memory_order_release);
    });
    writer.join();
    audio.join();
    // Past every glide and stereo fade.
    for (int n = 0; n < 64; ++n)
        block(n);
    EXPECT_TRUE(finite);
}

} // namespace

TEST(DriveEffectThreads, OverdriveSettingsReachBothChannels)
{
    using D = OVN::DSP::Zuduzara;
    auto wrapper = std::make_unique<OVN::DSP::EffectBaseStereo<D>>();
    OVN::VLTR::COMP::EffectValueChangeAdaptorStereo<float, D, &D::setParamDrive> drive;
    OVN::VLTR::COMP::EffectValueChangeAdaptorStereo<float, D, &D::setParamTone> tone;
    OVN::VLTR::COMP::EffectValueChangeAdaptorStereo<float, D, &D::setParamClean> clean;
    OVN::VLTR::COMP::EffectGetValueAdaptorStereo<D, &D::displayDriveLamp> lamp;
    constexpr int kWrites = 4000;
    runWithWriter(*wrapper, kWrites, [&](int i) {
        const float x = static_cast<float>(i % 101) / 100.0f;
        drive.set(wrapper.get(), x, true);
        tone.set(wrapper.get(), 1.0f - x, true);
        clean.set(wrapper.get(), x, true);
        if (i % 500 == 0)
            wrapper->requestStereo(!wrapper->isStereo());
        (void)lamp.get(wrapper.get(), false);
    });
    const float last = static_cast<float>((kWrites - 1) % 101) / 100.0f;
    for (const D* channel : {&wrapper->left(), &wrapper->right()}) {
        EXPECT_EQ(channel->ramp().current(D::kDriveLane), channel->ramp().target(D::kDriveLane));
        EXPECT_EQ(channel->ramp().target(D::kDriveLane), wrapper->left().ramp().target(D::kDriveLane));
    }
    D reference;
    reference.initialize();
    reference.setParamDrive(last);
    EXPECT_EQ(wrapper->left().ramp().target(D::kDriveLane), reference.ramp().target(D::kDriveLane));
}

TEST(DriveEffectThreads, WahSettingsReachBothChannels)
{
    using D = OVN::DSP::WahWah;
    auto wrapper = std::make_unique<OVN::DSP::EffectBaseStereo<D>>();
    OVN::VLTR::COMP::EffectValueChangeAdaptorStereo<float, D, &D::setParamPedal> pedal;
    OVN::VLTR::COMP::EffectValueChangeAdaptorStereo<float, D, &D::setParamResMax> resonance;
    OVN::VLTR::COMP::EffectValueChangeAdaptorStereo<float, D, &D::setParamDry> dry;
    constexpr int kWrites = 4000;
    runWithWriter(*wrapper, kWrites, [&](int i) {
        const float x = static_cast<float>(i % 97) / 96.0f;
        pedal.set(wrapper.get(), x, true);
        resonance.set(wrapper.get(), x, true);
        dry.set(wrapper.get(), 1.0f - x, true);
        if (i % 700 == 0)
            wrapper->requestStereo(!wrapper->isStereo());
    });
    // The filter lanes (the dry and wet lanes follow each channel's own switch state, and
    // the right channel runs only in stereo).
    for (const D* channel : {&wrapper->left(), &wrapper->right()}) {
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(channel->ramp().current(lane), channel->ramp().target(lane)) << lane;
            EXPECT_EQ(channel->ramp().target(lane), wrapper->left().ramp().target(lane)) << lane;
        }
    }
}
