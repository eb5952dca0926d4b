// The settings registry and the elevated-server cache used from several threads at once.

#include "platform/registry/ElevatedRegistryServer.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using OVN::GP::Registry;

namespace {

class NullServer : public OVN::GP::ElevatedRegistryServer {
public:
    OVN::GP::ServerResult setBaseKey(const std::u16string&) override { return OVN::GP::serverOk; }
    OVN::GP::ServerResult setSubKey(const std::u16string&) override { return OVN::GP::serverOk; }
    OVN::GP::ServerResult setStringValue(const std::u16string&, const std::u16string&) override {
        return OVN::GP::serverOk;
    }
    OVN::GP::ServerResult setDwordValue(const std::u16string&, uint32_t) override { return OVN::GP::serverOk; }
    OVN::GP::ServerResult getStringValue(const std::u16string&, std::u16string&) override {
        return OVN::GP::serverFailed;
    }
    OVN::GP::ServerResult getDwordValue(const std::u16string&, uint32_t&) override { return OVN::GP::serverFailed; }
};

TEST(RegistryThreads, SettingsAndServerFromManyThreads) {
    std::string pattern = ::testing::TempDir() + "vtplatregtsan.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    ::setenv("VT_REGISTRY_USER_ROOT", (pattern + "/user").c_str(), 1);
    ::setenv("VT_REGISTRY_MACHINE_ROOT", (pattern + "/machine").c_str(), 1);
    OVN::GP::setElevatedRegistryServerFactory([] { return std::make_shared<NullServer>(); });
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));

    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([t, &failures] {
            for (int i = 0; i < 5; ++i) {
                const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                int read = -1;
                if (!Registry::setInt(name.c_str(), i, Registry::User) ||
                    !Registry::getInt(name.c_str(), -1, read, Registry::UserThenMachine) || read != i)
                    ++failures;
                OVN::GP::RegistryKey key;
                if (!key.open("SOFTWARE\\Orvanne\\Vellatone 7", 0x070) || !key.setInt(name, i))
                    ++failures;
                auto server = Registry::acquireServer();
                if (!server)
                    ++failures;
                Registry::releaseServer(server);
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures, 0);
    Registry::shutdown();
    OVN::GP::setElevatedRegistryServerFactory(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
}

} // namespace
