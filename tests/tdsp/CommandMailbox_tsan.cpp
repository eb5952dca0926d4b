// Hand-over of commands between a control thread and an audio thread, under ThreadSanitizer.

#include "support/FakeElementHost.h"
#include "support/TestElement.h"

#include "tdsp/element/DSPCommand.h"
#include "tdsp/element/DSPCommandQueue.h"
#include "tdsp/wrapper/TestableElementHostImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using tdsp_test::FakeElementHost;
using tdsp_test::TestElement;

TEST(CommandMailboxThreads, TheQueueKeepsOrderBetweenTwoThreadsWhileItGrows)
{
    DSP::DSPCommandQueue queue;
    constexpr std::uintptr_t kCount = 200000;
    std::thread producer([&] {
        for (std::uintptr_t i = 1; i <= kCount; ++i) {
            if (i % 2 == 0)
                queue.push(reinterpret_cast<DSP::DSPCommand*>(i));
            else
                while (!queue.tryPushWithoutAllocating(reinterpret_cast<DSP::DSPCommand*>(i)))
                    std::this_thread::yield();
        }
    });
    std::uintptr_t expected = 1;
    DSP::DSPCommand* out = nullptr;
    while (expected <= kCount) {
        if (queue.pop(out)) {
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(out), expected);
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_FALSE(queue.pop(out));
}

// Written by its audio half, read by its control half: the queues must carry the payload
// across threads.
struct Log {
    explicit Log(std::size_t n) : executed(n, 0) {}
    std::vector<std::uint32_t> executed; // ids in execution order (audio side, under the lock)
    std::size_t executedCount = 0;
    std::atomic<int> finished{0};
    std::atomic<int> payloadErrors{0};
};

class PayloadCommand : public DSP::DSPCommand {
public:
    PayloadCommand(Log& log, std::uint32_t id, int rounds)
        : m_log(log)
        , m_id(id)
        , m_rounds(rounds)
    {
    }
    ~PayloadCommand() override { ++m_log.finished; }

    bool ExecuteOnAudioThread() override
    {
        if (m_audioRounds == 0)
            m_log.executed[m_log.executedCount++] = m_id;
        ++m_audioRounds;
        m_payload = m_id * 3 + static_cast<std::uint32_t>(m_audioRounds);
        return true;
    }
    bool ExecuteOnControlThread() override
    {
        if (m_payload != m_id * 3 + static_cast<std::uint32_t>(m_audioRounds))
            ++m_log.payloadErrors;
        return m_audioRounds < m_rounds;
    }

private:
    Log& m_log;
    std::uint32_t m_id;
    int m_rounds;
    int m_audioRounds = 0;
    std::uint32_t m_payload = 0;
};

void runHandOver(DSP::ElementHost& host, bool enable)
{
    TestElement element(&host, 48000.0f, DSP::ChannelConfig::Stereo);
    if (enable)
        element.SetEnabled(true);
    constexpr std::uint32_t kCommands = 3000;
    Log log(kCommands);
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(64), right(64);
        float* channels[] = {left.data(), right.data()};
        while (!stop.load(std::memory_order_acquire)) {
            element.Process(64, channels);
            ++blocks;
        }
    });
    for (std::uint32_t id = 0; id < kCommands; ++id) {
        // Every tenth command goes round several times, like a meter shipping results.
        element.PostCommand(new PayloadCommand(log, id, id % 10 == 0 ? 5 : 1));
        if (id % 16 == 0)
            element.ServiceCommands();
    }
    while (log.finished.load() < static_cast<int>(kCommands)) {
        element.ServiceCommands();
        std::this_thread::yield();
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_EQ(log.payloadErrors.load(), 0);
    ASSERT_EQ(log.executedCount, kCommands);
    for (std::uint32_t i = 0; i < kCommands; ++i)
        ASSERT_EQ(log.executed[i], i);
}

TEST(CommandMailboxThreads, CommandsPostedWhileAudioRunsExecuteOnceInOrderAndCarryTheirPayload)
{
    TestableDSPElementWrapper::TestableElementHostImpl host;
    host.SetProcessing(true);
    runHandOver(host, true);
}

// With no processing reported the control side runs commands itself whenever it gets the host
// lock, while the audio thread keeps processing: the queue roles change hands through the lock.
TEST(CommandMailboxThreads, TheControlSideRunningCommandsUnderTheLockKeepsTheOrder)
{
    FakeElementHost host;
    host.processingActive = false;
    runHandOver(host, false);
}

} // namespace
