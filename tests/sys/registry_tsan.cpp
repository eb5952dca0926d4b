// Threads of one process writing one hive through their own keys: the hive lock orders them
// and nothing is lost.

#include "sys/registry/Key.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace vt::sys::registry;

TEST(RegistryThreads, ThreadsWritingOneHiveLoseNothing) {
    std::string pattern = ::testing::TempDir() + "vtregtsan.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    ::setenv("VT_REGISTRY_USER_ROOT", pattern.c_str(), 1);
    constexpr int threads = 4;
    constexpr int valuesEach = 10;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &failures] {
            for (int i = 0; i < valuesEach; ++i) {
                Key key;
                if (Key::create(Hive::CurrentUser, View::Bits64, "Software\\Shared", key) != Status::Success ||
                    key.setValue("t" + std::to_string(t) + "_" + std::to_string(i), Value::dword(t * 100 + i)) !=
                        Status::Success)
                    ++failures;
                Value value;
                if (key.queryValue("missing", value) != Status::NotFound || !lastErrorText().empty())
                    ++failures;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures, 0);
    Key key;
    ASSERT_EQ(Key::open(Hive::CurrentUser, View::Bits64, "Software\\Shared", Access::Read, key), Status::Success);
    std::string name;
    uint32_t count = 0;
    while (key.enumValue(count, name) == Status::Success)
        ++count;
    EXPECT_EQ(count, static_cast<uint32_t>(threads * valuesEach));
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    ::unsetenv("VT_REGISTRY_USER_ROOT");
}
