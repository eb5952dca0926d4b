#include "RegistryTestFixture.h"

#include "platform/registry/ATLRegistryImpl.h"
#include "platform/registry/ProcessElevation.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace registry_test;
using OVN::GP::Registry;

namespace {

using SettingsRegistry = RegistryFixture;

TEST_F(SettingsRegistry, SettingsRoundTripInTheirStoredForm) {
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));
    ASSERT_TRUE(Registry::setString("Path", "C:/M\u00fcsik \U0001F3B8", Registry::User));
    ASSERT_TRUE(Registry::setInt("Count", -5, Registry::User));
    ASSERT_TRUE(Registry::setBool("On", true, Registry::User));
    ASSERT_TRUE(Registry::setBool("Off", false, Registry::User));

    // Floats keep their exact bit pattern, NaN payload and negative zero included.
    const float floats[] = {0.1f, -0.0f, std::numeric_limits<float>::denorm_min(),
                            std::bit_cast<float>(0x7FC01234u), std::numeric_limits<float>::infinity()};
    for (float f : floats) {
        ASSERT_TRUE(Registry::setFloat("F", f, Registry::User));
        float read = 0.0f;
        ASSERT_TRUE(Registry::getFloat("F", 9.0f, read, Registry::User));
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(f));
        EXPECT_EQ(stored(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "F").number,
                  std::bit_cast<uint32_t>(f));
    }

    std::string text;
    int number = 0;
    bool flag = false;
    EXPECT_TRUE(Registry::getString("Path", "", text, Registry::UserThenMachine));
    EXPECT_EQ(text, "C:/M\u00fcsik \U0001F3B8");
    EXPECT_TRUE(Registry::getInt("Count", 0, number, Registry::User));
    EXPECT_EQ(number, -5);
    EXPECT_TRUE(Registry::getBool("On", false, flag, Registry::User));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(Registry::getBool("Off", true, flag, Registry::User));
    EXPECT_FALSE(flag);

    // Texts are UTF-16 with their NUL; numbers DWORDs.
    const reg::Value path = stored(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Path");
    EXPECT_EQ(path.type, reg::ValueType::Sz);
    EXPECT_EQ(path.data().size(), (OVN::GP::utf8ToWide(text).size() + 1) * 2);
    const reg::Value count = stored(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Count");
    EXPECT_EQ(count.type, reg::ValueType::Dword);
    EXPECT_EQ(count.number, 0xFFFFFFFBu);
    EXPECT_EQ(stored(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "On").number, 1u);
}

TEST_F(SettingsRegistry, NumberReadsTakeAnyDataOfUpToFourBytes) {
    struct Case {
        const char* name;
        reg::Value value;
        bool found;
        uint32_t number;
    };
    const std::vector<Case> cases = {
        {"OneAsFloatBits", reg::Value::dword(0x3F800000), true, 0x3F800000},
        {"TwoBytes", reg::Value::binary({0x34, 0x12}), true, 0x1234},
        {"EightBytes", reg::Value::binary({1, 2, 3, 4, 5, 6, 7, 8}), false, 0},
        {"Qword", reg::Value::qword(1), false, 0},
        {"OneCharText", reg::Value::sz(u"A"), true, 0x41}, // "A" and its NUL: four bytes
    };
    for (const auto& c : cases)
        seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, c.name, c.value);
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int number = -1;
        EXPECT_EQ(Registry::getInt(c.name, 77, number, Registry::User), c.found);
        EXPECT_EQ(number, c.found ? static_cast<int>(c.number) : 77);
    }
    float one = 0.0f;
    ASSERT_TRUE(Registry::getFloat("OneAsFloatBits", 0.0f, one, Registry::UserThenMachine));
    EXPECT_EQ(one, 1.0f);
    bool flag = false;
    ASSERT_TRUE(Registry::getBool("TwoBytes", false, flag, Registry::User));
    EXPECT_TRUE(flag);
}

TEST_F(SettingsRegistry, TextReadsTakeTextTypesAndReportOtherTypesAsFound) {
    seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Dword", reg::Value::dword(3));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Multi", reg::Value::multiSz({u"first", u"second"}));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Expand", reg::Value::expandSz(u"%HOME%/x"));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Nul", reg::Value::sz(std::u16string(u"ab\0cd", 5)));
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));

    std::string out = "as it was";
    EXPECT_TRUE(Registry::getString("Dword", "default", out, Registry::User));
    EXPECT_EQ(out, "as it was");
    EXPECT_TRUE(Registry::getString("Multi", "", out, Registry::User));
    EXPECT_EQ(out, "first");
    EXPECT_TRUE(Registry::getString("Expand", "", out, Registry::User));
    EXPECT_EQ(out, "%HOME%/x");
    EXPECT_TRUE(Registry::getString("Nul", "", out, Registry::User));
    EXPECT_EQ(out, "ab");
    EXPECT_FALSE(Registry::getString("Missing", "default", out, Registry::UserThenMachine));
    EXPECT_EQ(out, "default");
    std::string self = "self";
    EXPECT_FALSE(Registry::getString("Missing", self, self, Registry::User));
    EXPECT_EQ(self, "self");
}

TEST_F(SettingsRegistry, ScopesChooseAndOrderTheKeys) {
    seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Both", reg::Value::dword(1));
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Both", reg::Value::dword(2));
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Machine", reg::Value::dword(3));
    seed(reg::Hive::LocalMachine, reg::View::Bits32, machineProductKey, "Machine", reg::Value::dword(4));
    seed(reg::Hive::LocalMachine, reg::View::Bits32, machineProductKey, "Only32", reg::Value::sz(u"32"));
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));
    struct Case {
        const char* name;
        unsigned scope;
        int expected; // -1: not found
    };
    const Case cases[] = {
        {"Both", Registry::User, 1},          {"Both", Registry::Machine, 2},
        {"Both", Registry::UserThenMachine, 1}, {"Machine", Registry::User, -1},
        {"Machine", Registry::Machine, 3},    {"Machine", Registry::UserThenMachine, 3},
        {"Both", 7, -1},
    };
    for (const auto& c : cases) {
        int out = 0;
        EXPECT_EQ(Registry::getInt(c.name, -1, out, c.scope), c.expected != -1) << c.name << " " << c.scope;
        EXPECT_EQ(out, c.expected) << c.name << " " << c.scope;
    }
    std::string text;
    EXPECT_TRUE(Registry::getString("Only32", "", text, Registry::UserThenMachine));
    EXPECT_EQ(text, "32");
}

TEST_F(SettingsRegistry, WritableMachineKeyTakesMachineWritesDirectly) {
    installServer();
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));
    EXPECT_TRUE(Registry::setInt("Level", 5, Registry::UserThenMachine));
    EXPECT_TRUE(Registry::setString("Where", "here", Registry::Machine));
    EXPECT_EQ(stored(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Level").number, 5u);
    EXPECT_EQ(stored(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Where").text, u"here");
    EXPECT_EQ(stored(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Level").type, reg::ValueType::None);
    EXPECT_EQ(serversMade, 0);

    // Deleting with any scope but User deletes from the machine key.
    seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Level", reg::Value::dword(9));
    EXPECT_TRUE(Registry::deleteValue("Level", Registry::UserThenMachine));
    EXPECT_EQ(stored(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Level").type,
              reg::ValueType::None);
    EXPECT_EQ(stored(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey, "Level").number, 9u);
    EXPECT_TRUE(Registry::deleteValue("Level", Registry::User));
    EXPECT_FALSE(Registry::deleteValue("Level", Registry::User));
}

// A process that may not write the machine hive sends machine writes to the elevated registry
// server, and only when the value changes. Without a server such writes fail cleanly.
TEST_F(SettingsRegistry, ReadOnlyMachineKeyWritesThroughTheServerOnlyWhenChanged) {
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "On", reg::Value::dword(1));
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Text", reg::Value::sz(u"same"));
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Gain", reg::Value::dword(0x3F000000));
    const std::string machineBefore = readFile(machineHive());
    machineReadOnly();
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));

    // No server can be started: the write fails and nothing changes.
    EXPECT_FALSE(Registry::setBool("On", false, Registry::UserThenMachine));
    EXPECT_FALSE(Registry::setInt("Other", 1, Registry::Machine));

    installServer();
    EXPECT_TRUE(Registry::setBool("On", true, Registry::UserThenMachine));
    EXPECT_TRUE(Registry::setString("Text", "same", Registry::UserThenMachine));
    EXPECT_TRUE(Registry::setFloat("Gain", 0.5f, Registry::UserThenMachine));
    EXPECT_EQ(serversMade, 0);

    EXPECT_TRUE(Registry::setBool("Missing", true, Registry::UserThenMachine));
    ASSERT_EQ(serversMade, 1);
    EXPECT_TRUE(Registry::setString("Text", "new", Registry::UserThenMachine));
    EXPECT_TRUE(Registry::setFloat("Gain", 0.25f, Registry::UserThenMachine));
    EXPECT_EQ(serversMade, 1); // kept for later writes
    EXPECT_EQ(server->calls,
              (std::vector<std::string>{"setSubKey Vellatone 7", "setDwordValue Missing=1", "setSubKey Vellatone 7",
                                        "setStringValue Text=new", "setSubKey Vellatone 7",
                                        "setDwordValue Gain=" + std::to_string(std::bit_cast<uint32_t>(0.25f))}));
    server->answer = OVN::GP::serverFailed;
    EXPECT_FALSE(Registry::setInt("Any", 1, Registry::UserThenMachine));
    EXPECT_EQ(readFile(machineHive()), machineBefore);

    // Per-user writes are not affected.
    EXPECT_TRUE(Registry::setInt("Mine", 1, Registry::User));
}

TEST_F(SettingsRegistry, BackEndReadOnlyModeRefusesMachineWritesAtOnce) {
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey, "Keep", reg::Value::dword(1));
    const std::string before = readFile(machineHive());
    OVN::GP::DETAIL::ATLRegistryImpl impl;
    impl.setReadOnly();
    impl.initialize("Vellatone 7");
    EXPECT_TRUE(impl.isMachineKeyReadOnly());
    EXPECT_FALSE(impl.setInt("Keep", 2, Registry::Machine));
    EXPECT_FALSE(impl.deleteValue("Keep", true));
    int out = 0;
    EXPECT_TRUE(impl.getInt("Keep", 0, out, Registry::Machine));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(readFile(machineHive()), before);
    EXPECT_FALSE(impl.reservedQuery());
}

TEST_F(SettingsRegistry, CreateMachineKeyNamesTheKeyThroughTheServer) {
    installServer();
    OVN::GP::DETAIL::ATLRegistryImpl impl;
    impl.initialize("Vellatone 7");
    EXPECT_TRUE(impl.createMachineKey(true));
    EXPECT_TRUE(impl.createMachineKey(false));
    EXPECT_EQ(server->calls,
              (std::vector<std::string>{"setSubKey Vellatone 7", "setBaseKey SOFTWARE\\Wow6432Node\\Orvanne\\",
                                        "setSubKey Vellatone 7", "setBaseKey SOFTWARE\\Orvanne\\"}));
}

TEST_F(SettingsRegistry, DeleteKeyRemovesTheWholeTree) {
    for (const char* path : {"\\Sub\\A\\Deep", "\\Sub\\B", "\\Keep"})
        seed(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey + path, "v", reg::Value::dword(1));
    seed(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey + "\\Sub\\X", "v", reg::Value::dword(1));
    OVN::GP::DETAIL::ATLRegistryImpl impl;
    impl.initialize("Vellatone 7");
    EXPECT_TRUE(impl.deleteKey("Sub", false));
    EXPECT_FALSE(impl.deleteKey("Sub", false));
    reg::Key key;
    EXPECT_EQ(reg::Key::open(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey + "\\Sub", reg::Access::Read, key),
              reg::Status::NotFound);
    EXPECT_EQ(reg::Key::open(reg::Hive::CurrentUser, reg::View::Bits64, userProductKey + "\\Keep", reg::Access::Read, key),
              reg::Status::Success);
    EXPECT_EQ(reg::Key::open(reg::Hive::LocalMachine, reg::View::Bits64, machineProductKey + "\\Sub\\X",
                             reg::Access::Read, key),
              reg::Status::Success);
    EXPECT_TRUE(impl.deleteKey("Sub", true));
}

TEST_F(SettingsRegistry, WithoutBackEndReadsGiveDefaultsAndWritesFail) {
    EXPECT_TRUE(Registry::shutdown());
    int number = 0;
    std::string text;
    EXPECT_FALSE(Registry::getInt("x", 4, number, Registry::User));
    EXPECT_EQ(number, 4);
    EXPECT_FALSE(Registry::getString("x", "d", text, Registry::User));
    EXPECT_EQ(text, "d");
    EXPECT_FALSE(Registry::setInt("x", 1, Registry::User));
    EXPECT_TRUE(Registry::initialize("Vellatone 7"));
    EXPECT_TRUE(Registry::shutdown());
    EXPECT_TRUE(Registry::shutdown());
}

// A corrupt per-user hive: reads give defaults, writes fail, and the file keeps every byte.
TEST_F(SettingsRegistry, CorruptUserHiveIsNeitherReadNorOverwritten) {
    fs::create_directories(userHive().parent_path());
    const std::string garbage = "{\"format\": \"Orvanne registry hive\", \"version\": 1, \"root\": {\"keys\": [";
    std::ofstream(userHive(), std::ios::binary) << garbage;
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));
    int number = 0;
    EXPECT_FALSE(Registry::getInt("x", 3, number, Registry::UserThenMachine));
    EXPECT_EQ(number, 3);
    EXPECT_FALSE(Registry::setInt("x", 1, Registry::User));
    EXPECT_FALSE(Registry::setString("y", "z", Registry::User));
    EXPECT_FALSE(Registry::deleteValue("x", Registry::User));
    Registry::flush();
    EXPECT_TRUE(Registry::shutdown());
    EXPECT_EQ(readFile(userHive()), garbage);
}

// Settings written by one process are read by another; processes writing at once lose nothing.
TEST_F(SettingsRegistry, ProcessesShareTheSettings) {
    constexpr int children = 4;
    constexpr int settingsEach = 10;
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Registry::initialize("Vellatone 7");
            bool ok = true;
            for (int i = 0; i < settingsEach; ++i)
                ok = Registry::setString(("S" + std::to_string(c) + "_" + std::to_string(i)).c_str(),
                                         "value " + std::to_string(c * 100 + i), Registry::User) &&
                     ok;
            Registry::shutdown();
            ::_exit(ok ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_TRUE(Registry::initialize("Vellatone 7"));
    for (int c = 0; c < children; ++c) {
        for (int i = 0; i < settingsEach; ++i) {
            std::string text;
            EXPECT_TRUE(Registry::getString(("S" + std::to_string(c) + "_" + std::to_string(i)).c_str(), "", text,
                                            Registry::UserThenMachine));
            EXPECT_EQ(text, "value " + std::to_string(c * 100 + i));
        }
    }
}

// One server per process: each thread gets it with a count of its own; the thread that started
// it drops the registration with its last reference, unless it is the library's start thread.
TEST_F(SettingsRegistry, ServerCacheHandsOneServerToEveryThread) {
    EXPECT_EQ(Registry::acquireServer(), nullptr);
    installServer();
    auto first = Registry::acquireServer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Registry::acquireServer(), first);
    std::shared_ptr<OVN::GP::ElevatedRegistryServer> other;
    std::thread([&] {
        other = Registry::acquireServer();
        Registry::releaseServer(other);
    }).join();
    EXPECT_EQ(other, first);
    EXPECT_EQ(serversMade, 1);
    Registry::releaseServer(first);
    Registry::releaseServer(first);
    auto next = Registry::acquireServer();
    EXPECT_EQ(serversMade, 2);
    Registry::releaseServer(next);

    // On the start thread the registration outlives the references until stopCom.
    EXPECT_EQ(inChild([this] {
                  OVN::GP::startComAndTestElevation();
                  if (OVN::GP::startComAndTestElevation())
                      return 1; // a second start is refused
                  auto held = Registry::acquireServer();
                  Registry::releaseServer(held);
                  auto again = Registry::acquireServer();
                  Registry::releaseServer(again);
                  if (serversMade != 3)
                      return 2;
                  OVN::GP::stopCom();
                  auto fresh = Registry::acquireServer();
                  Registry::releaseServer(fresh);
                  return serversMade == 4 && OVN::GP::startComAndTestElevation() ? 0 : 3;
              }),
              0);
}

} // namespace
