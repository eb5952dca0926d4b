#pragma once
// Shared by the registry tests: private hive folders for every test, direct access to the hives
// for seeding values of any type, and a recording stand-in for the elevated registry server.

#include "platform/TextConversion.h"
#include "platform/registry/ElevatedRegistryServer.h"
#include "platform/registry/Registry.h"
#include "sys/registry/Key.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace registry_test {

namespace fs = std::filesystem;
namespace reg = vt::sys::registry;

// Records every call; stores what it is given so that reads answer it back.
class FakeServer : public OVN::GP::ElevatedRegistryServer {
public:
    OVN::GP::ServerResult setBaseKey(const std::u16string& keyPath) override {
        return record("setBaseKey " + OVN::GP::wideToUtf8(keyPath));
    }
    OVN::GP::ServerResult setSubKey(const std::u16string& keyName) override {
        return record("setSubKey " + OVN::GP::wideToUtf8(keyName));
    }
    OVN::GP::ServerResult setStringValue(const std::u16string& name, const std::u16string& text) override {
        strings[name] = text;
        return record("setStringValue " + OVN::GP::wideToUtf8(name) + "=" + OVN::GP::wideToUtf8(text));
    }
    OVN::GP::ServerResult setDwordValue(const std::u16string& name, uint32_t value) override {
        dwords[name] = value;
        return record("setDwordValue " + OVN::GP::wideToUtf8(name) + "=" + std::to_string(value));
    }
    OVN::GP::ServerResult getStringValue(const std::u16string& name, std::u16string& text) override {
        auto it = strings.find(name);
        if (it == strings.end())
            return OVN::GP::serverFailed;
        text = it->second;
        return record("getStringValue " + OVN::GP::wideToUtf8(name));
    }
    OVN::GP::ServerResult getDwordValue(const std::u16string& name, uint32_t& value) override {
        auto it = dwords.find(name);
        if (it == dwords.end())
            return OVN::GP::serverFailed;
        value = it->second;
        return record("getDwordValue " + OVN::GP::wideToUtf8(name));
    }

    std::vector<std::string> calls;
    std::map<std::u16string, uint32_t> dwords;
    std::map<std::u16string, std::u16string> strings;
    OVN::GP::ServerResult answer = OVN::GP::serverOk;

private:
    OVN::GP::ServerResult record(std::string call) {
        calls.push_back(std::move(call));
        return answer;
    }
};

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "vtplatreg.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ::setenv("VT_REGISTRY_USER_ROOT", (root / "user").c_str(), 1);
        ::setenv("VT_REGISTRY_MACHINE_ROOT", (root / "machine").c_str(), 1);
        ::unsetenv("VT_REGISTRY_MACHINE_READONLY");
        serversMade = 0;
        server.reset();
        OVN::GP::setElevatedRegistryServerFactory(nullptr);
    }
    void TearDown() override {
        OVN::GP::Registry::shutdown();
        OVN::GP::setElevatedRegistryServerFactory(nullptr);
        ::unsetenv("VT_REGISTRY_MACHINE_READONLY");
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Elevated registry server creation succeeds from now on. Like an out-of-process server,
    // every start reaches the same store (server), which records the calls of all of them.
    void installServer() {
        server = std::make_shared<FakeServer>();
        OVN::GP::setElevatedRegistryServerFactory([this]() -> std::shared_ptr<OVN::GP::ElevatedRegistryServer> {
            ++serversMade;
            return server;
        });
    }

    static void machineReadOnly() { ::setenv("VT_REGISTRY_MACHINE_READONLY", "1", 1); }

    // Writes a value of any type straight into a hive.
    static void seed(reg::Hive hive, reg::View view, const std::string& path, const std::string& name,
                     const reg::Value& value) {
        const char* flag = std::getenv("VT_REGISTRY_MACHINE_READONLY");
        const std::string saved = flag ? flag : "";
        ::unsetenv("VT_REGISTRY_MACHINE_READONLY");
        reg::Key key;
        ASSERT_EQ(reg::Key::create(hive, view, path, key), reg::Status::Success) << path;
        ASSERT_EQ(key.setValue(name, value), reg::Status::Success) << name;
        if (flag)
            ::setenv("VT_REGISTRY_MACHINE_READONLY", saved.c_str(), 1);
    }

    // The value as stored, or type None when missing.
    static reg::Value stored(reg::Hive hive, reg::View view, const std::string& path, const std::string& name) {
        reg::Key key;
        reg::Value value;
        if (reg::Key::open(hive, view, path, reg::Access::Read, key) == reg::Status::Success)
            key.queryValue(name, value);
        return value;
    }

    fs::path userHive() const { return root / "user" / "registry.json"; }
    fs::path machineHive() const { return root / "machine" / "registry.json"; }

    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

public:
    // Runs body in a child process (process-wide state stays out of this one); its exit code.
    static int inChild(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body());
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
    }

protected:
    fs::path root;
    int serversMade = 0;
    std::shared_ptr<FakeServer> server;
};

inline const std::string userProductKey = "Software\\Orvanne\\Vellatone 7";
inline const std::string machineProductKey = "SOFTWARE\\Orvanne\\Vellatone 7";

} // namespace registry_test
