// The cabinet engine's hand-over with its three threads running at once: the audio thread
// processing blocks, the background worker building and loading responses of the "AMERICAN
// 2X12" control-room cabinet set (recorded at 96 kHz, resampled to 44.1 kHz), and the
// user-interface thread asking for new responses and cancelling once. No data race, the audio
// never sees a half-loaded standby, and the engine ends up with the newest response.

#include "components/cabinets/ControlRoomCabinetSet.h"
#include "components/cabinets/ConvolutionCabBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using OVN::DSP::ControlRoomCabinetSet;
using OVN::DSP::ConvolutionCabBase;
using OVN::DSP::ResponseBlock;

constexpr int32_t kCabinetSetId = 0;  // "AMERICAN 2X12"
constexpr float kRate = 44100.0f;
constexpr int kBlock = 64;

// Renders one microphone of the cabinet set, chosen by the user-interface thread.
class MicrophoneCabinet : public ConvolutionCabBase {
public:
    MicrophoneCabinet() : ConvolutionCabBase(-60.0f, -10.0f, false) {}
    std::atomic<int> microphone{0};
    const ControlRoomCabinetSet* set = nullptr;

protected:
    void buildImpulseResponse(ResponseBlock& out, int32_t& sampleRate, bool& stereo) override
    {
        const float* response = set->impulseResponses[microphone.load()];
        out.resize(set->length);
        for (int32_t i = 0; i < set->length; ++i)
            out.channel(0)[i] = out.channel(1)[i] = response[i];
        sampleRate = set->sampleRate;
        stereo = false;
    }
};

const ControlRoomCabinetSet* cabinetSet()
{
    OVN::DSP::registerCabinetModelLists();
    return OVN::DSP::findControlRoomCabinetSet(kCabinetSetId);
}

// The response of an engine to an impulse, after a reset.
std::vector<float> impulseResponseOf(MicrophoneCabinet& cab, int blocks)
{
    cab.reset();
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b) {
        std::vector<float> l(kBlock, 0.0f), r(kBlock, 0.0f);
        if (b == 0)
            l[0] = r[0] = 1.0f;
        float* io[2] = {l.data(), r.data()};
        cab.process(io, io, kBlock);
        cab.processControl();
        result.insert(result.end(), l.begin(), l.end());
    }
    return result;
}

TEST(ConvolutionHandOverThreads, NewestResponseArrivesWithoutRaces)
{
    const ControlRoomCabinetSet* set = cabinetSet();
    ASSERT_NE(set, nullptr);
    ASSERT_GE(set->microphoneCount, 3);

    MicrophoneCabinet cab;
    cab.set = set;
    cab.setParamVolume(1.0f);
    ASSERT_TRUE(cab.initialize());
    cab.prepare(kRate, kBlock, 1);
    cab.requestImpulseResponseUpdate();
    while (cab.updateImpulseResponse()) {
    }
    cab.switchOnNow(false);
    cab.setWaitAllowed(true);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> blocks{0};
    std::atomic<bool> badSample{false};
    std::thread audio([&] {
        std::vector<float> l(kBlock), r(kBlock);
        double phase = 0.0;
        while (!stop.load(std::memory_order_acquire)) {
            for (int i = 0; i < kBlock; ++i) {
                l[i] = r[i] = float(0.5 * std::sin(phase));
                phase += 0.05;
            }
            float* io[2] = {l.data(), r.data()};
            cab.process(io, io, kBlock);
            cab.processControl();
            for (int i = 0; i < kBlock; ++i)
                if (!std::isfinite(l[i]) || std::fabs(l[i]) > 100.0f)
                    badSample.store(true);
            blocks.fetch_add(1, std::memory_order_release);
        }
    });

    std::mutex mutex;
    std::condition_variable wake;
    int requests = 0;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        int served = 0;
        while (!stop.load()) {
            wake.wait(lock, [&] { return stop.load() || requests != served; });
            served = requests;
            lock.unlock();
            // The rack's worker repeats a pass while the unit asks for more.
            while (!stop.load() && cab.updateImpulseResponse())
                std::this_thread::yield();
            lock.lock();
        }
    });
    auto request = [&](int microphone) {
        cab.microphone.store(microphone);
        cab.requestImpulseResponseUpdate();
        {
            std::lock_guard lock(mutex);
            ++requests;
        }
        wake.notify_one();
    };

    constexpr int kRequests = 24;
    for (int n = 0; n < kRequests; ++n) {
        request(n % 3);
        // Let a few blocks pass between some of the requests, so that hand-overs complete.
        if (n % 4 == 3) {
            const uint64_t seen = blocks.load(std::memory_order_acquire);
            while (blocks.load(std::memory_order_acquire) < seen + 20)
                std::this_thread::yield();
        }
        if (n == 12) {
            // The unit leaves and enters the rack again.
            cab.cancelImpulseResponseHandOver();
            cab.setWaitAllowed(true);
        }
    }
    const int lastMicrophone = (kRequests - 1) % 3;
    request(lastMicrophone);
    // Until the newest response is handed over and no hand-over is in flight.
    for (;;) {
        if (!cab.isUpdatePending() && !cab.isHandOverPending() && !cab.isCrossFadeRunning()) {
            const uint64_t seen = blocks.load(std::memory_order_acquire);
            while (blocks.load(std::memory_order_acquire) < seen + 4)
                std::this_thread::yield();
            if (!cab.isUpdatePending() && !cab.isHandOverPending() && !cab.isCrossFadeRunning())
                break;
        }
        std::this_thread::yield();
        {
            std::lock_guard lock(mutex);
            ++requests;
        }
        wake.notify_one();
    }
    stop.store(true, std::memory_order_release);
    wake.notify_one();
    audio.join();
    worker.join();

    EXPECT_FALSE(badSample.load());
    EXPECT_GE(cab.handOverCount(), 1u);
    EXPECT_EQ(cab.standbyState(), ConvolutionCabBase::kStandbyIdle);

    // The engine filters with the newest response, as one that loaded it directly does.
    MicrophoneCabinet reference;
    reference.set = set;
    reference.microphone.store(lastMicrophone);
    reference.setParamVolume(1.0f);
    ASSERT_TRUE(reference.initialize());
    reference.prepare(kRate, kBlock, 1);
    reference.requestImpulseResponseUpdate();
    while (reference.updateImpulseResponse()) {
    }
    reference.switchOnNow(false);
    const std::vector<float> expected = impulseResponseOf(reference, 40);
    const std::vector<float> actual = impulseResponseOf(cab, 40);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], 1e-6f) << i;
    reference.deinitialize();
    cab.deinitialize();
}

} // namespace
