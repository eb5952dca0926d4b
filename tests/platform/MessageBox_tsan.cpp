#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace OVN::GP;

// One thread installs and removes the handler while others show boxes: every box is answered
// either by a complete handler or by the fallback, never by a half-replaced one.
TEST(MessageBoxThreads, SetAndClearRaceWithShow)
{
    testing::internal::CaptureStderr();
    std::atomic<bool> stop{false};
    std::atomic<int> handled{0};
    std::atomic<int> ready{0};
    constexpr int kCallers = 3;

    std::thread installer([&] {
        while (ready.load() < kCallers)
            std::this_thread::yield();
        // Keep going until a caller has met a handler at least once, however the threads are scheduled.
        for (int i = 0; i < 2000 || (handled.load() == 0 && i < 10'000'000); ++i) {
            const int answer = 2 + i % 5;
            setMessageBoxHandler([&handled, answer](const std::string& text, int, int, int, const std::string&) {
                handled.fetch_add(1, std::memory_order_relaxed);
                return text == "q" ? answer : -1;
            });
            if (i % 3 == 0)
                clearMessageBoxHandler();
        }
        stop = true;
    });

    std::vector<std::thread> callers;
    std::atomic<int> bad{0};
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&] {
            ready.fetch_add(1);
            while (!stop) {
                const int r = showMessageBox("q", 1, kButtonsYesNo, kButtonNo, kIconNone, nullptr);
                if (r < kButtonYes || r > kButtonRetry + 1)
                    bad.fetch_add(1);
            }
        });
    }
    installer.join();
    for (auto& c : callers)
        c.join();
    clearMessageBoxHandler();
    // The fallback's reports went to the captured stream, and so would a race report.
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.find("ThreadSanitizer"), std::string::npos) << output.substr(0, 8000);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(handled.load(), 0);
}

} // namespace
