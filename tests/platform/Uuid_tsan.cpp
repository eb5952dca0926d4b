#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Threads that draw at the same time either share the fast generator in turn or fall back to
// system random bytes; either way every value is a distinct version-4 identifier.
TEST(UuidThreads, FastRandomValuesFromManyThreadsAreVersion4AndDistinct) {
    constexpr int kThreads = 6;
    constexpr int kEach = 2000;
    std::vector<std::vector<OVN::GP::Uuid>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i)
                drawn[t].push_back(ovn::commons::fastRandomUuid());
        });
    for (auto& thread : threads)
        thread.join();

    std::set<std::string> distinct;
    for (const auto& values : drawn) {
        for (const OVN::GP::Uuid& value : values) {
            const auto& bytes = value.bytes();
            ASSERT_EQ(bytes[6] >> 4, 4);
            ASSERT_EQ(bytes[8] >> 6, 2);
            const std::string text = value.toString();
            ASSERT_EQ(text[14], '4');
            distinct.insert(text);
        }
    }
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
}

} // namespace
