// Control-side changes of processing state while an audio thread processes, under
// ThreadSanitizer: the lock-holding control operations and the audio side's try-lock.

#include "support/TestElement.h"

#include "tdsp/wrapper/TestableElementHostImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using tdsp_test::TestElement;

TEST(ProcessBusThreads, ResetsBlockSizesAndActivityChangeWhileAudioRuns)
{
    TestableDSPElementWrapper::TestableElementHostImpl host;
    host.SetProcessing(true);
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Stereo);
    element.maxLatency = 256;
    element.PrepareBlockAdapters(64);
    element.SetEnabled(true);
    element.Reset();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> left(256, 0.25f), right(256, -0.25f);
        float* channels[] = {left.data(), right.data()};
        while (!stop.load(std::memory_order_acquire)) {
            element.Process(256, channels);
            for (float v : left)
                if (!std::isfinite(v))
                    finite = false;
            std::fill(left.begin(), left.end(), 0.25f);
            std::fill(right.begin(), right.end(), -0.25f);
            ++blocks;
        }
    });
    for (int round = 0; round < 400; ++round) {
        element.active = round % 2 == 0;
        if (round % 7 == 0)
            element.Reset();
        if (round % 11 == 0)
            element.SetFixedBlockSize(round % 22 == 0 ? 64 : 0);
        if (round % 13 == 0)
            element.ResetAndNotify();
        element.ServiceCommands();
        // Let the audio side run at least one block between changes.
        const long seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_GE(blocks.load(), 400);
}

} // namespace
