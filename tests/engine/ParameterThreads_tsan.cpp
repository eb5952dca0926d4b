// Parameters and the stereo switch between an audio thread and a user-interface thread:
// the poll sees every change made on the audio thread, concurrent writers leave a
// consistent value, a read never mixes two writes, a writer never waits for another, and a
// stereo request from the user interface completes on the audio thread. Run under
// ThreadSanitizer.

#include "engine/dsp/EffectBaseStereo.h"
#include "engine/parameters/ComponentStereoAdaptor.h"
#include "engine/parameters/EffectValueChangeAdaptorDouble.h"
#include "engine/parameters/IdentityValueConverter.h"
#include "engine/parameters/Parameter.h"
#include "support/RackFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iterator>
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

// An identity adaptor over a value of its own that can stop its next write halfway: the
// write has begun but the value is not stored yet, until the test lets it go on.
class HoldingAdaptor : public ValueAdaptor<float> {
public:
    float toNormalized(float value) const override { return value; }
    float fromNormalized(float normalized) const override { return normalized; }
    void set(void*, float value, bool apply) override
    {
        if (m_holdNext.exchange(false)) {
            m_held.set_value();
            m_goOn.get_future().wait();
        }
        if (apply)
            m_value.store(value, std::memory_order_relaxed);
        m_writes.fetch_add(1, std::memory_order_relaxed);
    }
    float get(void*, bool) override { return m_value.load(std::memory_order_relaxed); }

    void holdNextWrite() { m_holdNext = true; }
    void waitUntilHeld() { m_held.get_future().wait(); }
    void goOn() { m_goOn.set_value(); }
    float stored() const { return m_value.load(std::memory_order_relaxed); }
    int writes() const { return m_writes.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_holdNext{false};
    std::promise<void> m_held;
    std::promise<void> m_goOn;
    std::atomic<float> m_value{0.5f};
    std::atomic<int> m_writes{0};
};

struct HeldUnit {
    HeldUnit()
    {
        gain.setValueAdaptor(adaptor);
        gain.addFlags(ParameterBase::owns_adaptor);
    }
    HoldingAdaptor* adaptor = new HoldingAdaptor;
    FakeOwner owner;
    Parameter<float> gain{"Gain", "G", &owner};
};

} // namespace

// A read that meets a write between its two halves (the applied modulation and the value in
// the effect) answers the whole value of one write, never the new modulation taken off the
// old effect value.
TEST(ParameterThreads, AReadDuringAWriteSeesOneWholeWrite)
{
    struct Case {
        float offsetBefore;
        float offsetDuring;
    };
    for (const Case c : {Case{0.25f, 0.0f}, Case{0.0f, 0.25f}, Case{0.125f, 0.375f}}) {
        SCOPED_TRACE(c.offsetDuring);
        HeldUnit u;
        u.gain.setValue(0.5f);
        u.gain.setModulationOffset(c.offsetBefore);
        ASSERT_EQ(u.gain.currentValue(), 0.5f);

        u.adaptor->holdNextWrite();
        std::thread writer([&] { u.gain.setModulationOffset(c.offsetDuring); });
        u.adaptor->waitUntilHeld();
        EXPECT_EQ(u.gain.currentValue(), 0.5f);
        float value = -1.0f;
        u.gain.getValue(value);
        EXPECT_EQ(value, 0.5f);
        u.adaptor->goOn();
        writer.join();

        EXPECT_EQ(u.adaptor->stored(), 0.5f + c.offsetDuring);
        EXPECT_EQ(u.gain.appliedModulation(), c.offsetDuring);
        EXPECT_EQ(u.gain.currentValue(), 0.5f);
    }
}

// A second writer that meets a write in progress neither waits for it nor is overwritten by
// it: the writer at work writes the later value into the effect before it leaves.
TEST(ParameterThreads, AWriterMeetingAWriteInProgressDoesNotWait)
{
    HeldUnit u;
    u.gain.setValue(0.5f);
    const int writesBefore = u.adaptor->writes();

    u.adaptor->holdNextWrite();
    std::thread first([&] { u.gain.setValue(0.25f); });
    u.adaptor->waitUntilHeld();
    auto second = std::async(std::launch::async, [&] { u.gain.setValue(0.75f); });
    const bool secondReturned = second.wait_for(kTimeLimit) == std::future_status::ready;
    EXPECT_TRUE(secondReturned);
    // While the first write is held, the value being written is the current one.
    EXPECT_EQ(u.gain.currentValue(), 0.75f);
    u.adaptor->goOn();
    first.join();
    second.wait();

    EXPECT_EQ(u.adaptor->stored(), 0.75f);
    EXPECT_EQ(u.adaptor->writes(), writesBefore + 2);
    EXPECT_EQ(u.gain.appliedModulation(), 0.0f);
    // The record follows the effect at the next poll.
    u.gain.syncFromEffect();
    EXPECT_EQ(u.gain.value(), 0.75f);
    EXPECT_EQ(u.gain.currentValue(), 0.75f);
}

// Many modulation changes on the audio thread against reads on the user-interface thread:
// every read answers the unmodulated value. Offsets and value are binary fractions, so the
// arithmetic is exact and any mixed read shows.
TEST(ParameterThreads, ReadsNeverMixTwoWrites)
{
    FloatUnit u;
    u.gain.setValue(0.5f);
    constexpr int kRounds = 20000;
    constexpr float kOffsets[] = {0.125f, 0.0f, 0.25f, 0.0625f, 0.375f, 0.0f};
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        for (int i = 0; i < kRounds; ++i)
            u.gain.setModulationOffset(kOffsets[i % std::size(kOffsets)]);
        u.gain.clearModulationOffset();
        stop.store(true, std::memory_order_release);
    });
    long reads = 0;
    long mixed = 0;
    float firstMixed = 0.0f;
    while (!stop.load(std::memory_order_acquire)) {
        float value = -1.0f;
        u.gain.getValue(value);
        if (value != 0.5f && mixed++ == 0)
            firstMixed = value;
        ++reads;
    }
    audio.join();

    EXPECT_EQ(mixed, 0) << "first mixed read " << firstMixed << " of " << reads;
    EXPECT_EQ(u.effect.getGain(), 0.5f);
    EXPECT_EQ(u.gain.currentValue(), 0.5f);
}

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
