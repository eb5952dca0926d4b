// Parameters and the stereo switch between an audio thread and a user-interface thread:
// the poll sees every change made on the audio thread, concurrent writers leave a
// consistent value, and a stereo request from the user interface completes on the audio
// thread. Run under ThreadSanitizer.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "support/RackFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace OVN::VLTR::COMP;
using vt_test::FakeEffect;
using vt_test::FakeOwner;
using vt_test::FakeParameterView;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeLimit = std::chrono::seconds(20);

struct FloatUnit {
    FloatUnit()
    {
        gain.setValueAdaptor(new EffectValueChangeAdaptorDouble<FakeEffect, IdentityValueConverter>(
            &FakeEffect::setGain, &FakeEffect::getGain, {}, 0.5f));
        gain.addFlags(ParameterBase::owns_adaptor);
    }
    FakeEffect effect;
    FakeOwner owner{&effect};
    Parameter<float> gain{"Gain", "G", &owner};
};

} // namespace

TEST(ParameterThreads, PollSeesEveryChangeFromTheAudioThread)
{
    FloatUnit u;
    FakeParameterView view(u.gain);
    constexpr int kChanges = 2000;
    std::atomic<int> acknowledged{-1};
    std::atomic<bool> failed{false};

    std::thread audio([&] {
        const auto deadline = Clock::now() + kTimeLimit;
        for (int i = 0; i < kChanges && !failed; ++i) {
            // Alternate the ways the audio thread changes a value.
            const float v = static_cast<float>(i % 1000) / 1000.0f + 0.0001f;
            if (i % 2 == 0)
                u.gain.setValue(v);
            else
                u.gain.setNormalizedValue(v);
            while (acknowledged.load(std::memory_order_acquire) != i) {
                if (Clock::now() > deadline) {
                    failed = true;
                    return;
                }
                std::this_thread::yield();
            }
        }
    });

    int seen = 0;
    const auto deadline = Clock::now() + kTimeLimit;
    while (seen < kChanges && !failed && Clock::now() < deadline) {
        float value = -1.0f;
        if (!view.tick(value)) {
            std::this_thread::yield();
            continue;
        }
        const float expected = static_cast<float>(seen % 1000) / 1000.0f + 0.0001f;
        // A tick may also report the initial "everything changed" mask; only the value counts.
        if (value == expected) {
            acknowledged.store(seen, std::memory_order_release);
            ++seen;
        }
    }
    audio.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(seen, kChanges);
}

TEST(ParameterThreads, ConcurrentWritersLeaveAConsistentValue)
{
    FloatUnit u;
    std::atomic<bool> stop{false};
    constexpr int kRounds = 20000;

    std::thread audio([&] {
        for (int i = 0; i < kRounds; ++i) {
            u.gain.setValue(0.25f);
            u.gain.setModulationOffset(static_cast<float>(i % 10) / 100.0f);
            u.gain.setNormalizedValue(0.75f);
        }
        u.gain.clearModulationOffset();
        stop = true;
    });
    FakeParameterView view(u.gain);
    int ticks = 0;
    while (!stop) {
        u.gain.setValue(ticks % 2 ? 0.1f : 0.9f);
        float value;
        view.tick(value);
        ++ticks;
    }
    audio.join();

    // Every value is whole, and after a last poll record and effect agree.
    float value;
    view.tick(value);
    const float recorded = u.gain.value();
    EXPECT_TRUE(recorded == 0.25f || recorded == 0.75f || recorded == 0.1f || recorded == 0.9f) << recorded;
    EXPECT_EQ(u.effect.getGain(), recorded);
    EXPECT_EQ(u.gain.appliedModulation(), 0.0f);
}

TEST(ParameterThreads, ListenerBitsFromTwoThreadsAreDistinct)
{
    FloatUnit u;
    std::atomic<uint32_t> taken{0};
    auto grab = [&] {
        for (int i = 0; i < 15; ++i)
            taken.fetch_or(u.gain.allocateListenerBit());
    };
    std::thread other(grab);
    grab();
    other.join();
    EXPECT_EQ(taken.load(), 0x3FFFFFFFu);
    EXPECT_EQ(u.gain.listenerMask(), 0x3FFFFFFFu);
}

TEST(ParameterThreads, StereoRequestCompletesOnTheAudioThread)
{
    using Stereo = OVN::DSP::EffectBaseStereo<FakeEffect>;
    auto stereo = std::make_unique<Stereo>();
    stereo->initialize();
    stereo->prepare(48000.0f, 128, 2);
    stereo->switchOnNow(false);
    ComponentStereoAdaptor adaptor;
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        while (!stop.load(std::memory_order_acquire)) {
            stereo->controlStep();
            (void)stereo->ramp().current(0);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 500; ++i) {
        adaptor.set(stereo.get(), i % 2 == 0, true);
        if (i % 7 == 0)
            std::this_thread::yield();
    }
    adaptor.set(stereo.get(), true, true);
    const auto deadline = Clock::now() + kTimeLimit;
    while ((!stereo->isStereo() || stereo->isStereoChangePending()) && Clock::now() < deadline)
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    audio.join();

    EXPECT_TRUE(stereo->isStereo());
    EXPECT_FALSE(stereo->isStereoChangePending());
    EXPECT_EQ(stereo->switchState(), OVN::DSP::EffectBase::kOn);
    EXPECT_EQ(stereo->right().switchState(), OVN::DSP::EffectBase::kOn);
}
