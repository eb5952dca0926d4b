#include "RegistryTestFixture.h"

#include "platform/registry/ProcessElevation.h"
#include "platform/registry/RegistryKey.h"

#include <algorithm>

using namespace registry_test;
using OVN::GP::RegistryKey;

namespace {

using RegistryKeys = RegistryFixture;

std::vector<std::string> listing(const std::vector<RegistryKey::ValueInfo>& values) {
    std::vector<std::string> out;
    for (const auto& v : values)
        out.push_back(v.name + ":" + std::to_string(v.kind) + "@" + std::to_string(v.location));
    return out;
}

TEST_F(RegistryKeys, SingleKeysOpenByHiveAccessAndCreation) {
    seed(reg::Hive::LocalMachine, reg::View::Bits64, "Software\\Orvanne\\M", "v", reg::Value::sz(u"64"));
    seed(reg::Hive::LocalMachine, reg::View::Bits32, "Software\\Orvanne\\M", "v", reg::Value::sz(u"32"));
    RegistryKey key;
    EXPECT_FALSE(key.isOpen());
    EXPECT_FALSE(key.open("Software\\Orvanne\\U", 9));
    EXPECT_FALSE(key.isOpen());
    EXPECT_FALSE(RegistryKey::exists("Software\\Orvanne\\U", 15)); // exists never creates
    ASSERT_TRUE(key.open("Software\\Orvanne\\U", 15));
    EXPECT_TRUE(key.setString("Name", "\u00e9t\u00e9"));
    EXPECT_TRUE(key.setInt("Size", -2));
    EXPECT_TRUE(key.setBool("Flag", true));
    key.close();
    EXPECT_FALSE(key.isOpen());
    EXPECT_TRUE(RegistryKey::exists("Software\\Orvanne\\U", 9));

    // 0x018: the user hive wins.
    ASSERT_TRUE(key.open("Software\\Orvanne\\U", 0x018));
    std::string text;
    int number = 0;
    bool flag = false;
    EXPECT_TRUE(key.getString("Name", text));
    EXPECT_EQ(text, "\u00e9t\u00e9");
    EXPECT_TRUE(key.getInt("Size", number));
    EXPECT_EQ(number, -2);
    EXPECT_TRUE(key.getBool("Flag", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(key.setInt("Size", 1)); // opened for reading
    EXPECT_EQ(stored(reg::Hive::CurrentUser, reg::View::Bits64, "Software\\Orvanne\\U", "Size").number, 0xFFFFFFFEu);

    ASSERT_TRUE(key.open("Software\\Orvanne\\M", 17));
    EXPECT_TRUE(key.getString("v", text));
    EXPECT_EQ(text, "64");
    ASSERT_TRUE(key.open("Software\\Orvanne\\M", 17 | RegistryKey::View32));
    EXPECT_TRUE(key.getString("v", text));
    EXPECT_EQ(text, "32");
    EXPECT_FALSE(key.open("Software\\Orvanne\\M", RegistryKey::Read)); // no hive
    EXPECT_FALSE(key.isOpen());

    ASSERT_TRUE(key.open("Software\\Orvanne\\New", 23));
    EXPECT_TRUE(key.setInt("x", 1));
    machineReadOnly();
    EXPECT_FALSE(key.open("Software\\Orvanne\\Other", 23));
    EXPECT_FALSE(key.open("Software\\Orvanne\\New", 19)); // write access refused
    EXPECT_TRUE(key.open("Software\\Orvanne\\New", 17));
}

TEST_F(RegistryKeys, ReadsTakeOnlyTheirTypes) {
    const std::string path = "Software\\Orvanne\\T";
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "Dword", reg::Value::dword(7));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "Qword", reg::Value::qword(7));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "Text", reg::Value::sz(u"7"));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "Multi", reg::Value::multiSz({u"a", u"b"}));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "Blob", reg::Value::binary({7, 0, 0, 0}));
    RegistryKey key;
    ASSERT_TRUE(key.open(path, 9));
    int number = -1;
    std::string text = "unchanged";
    EXPECT_TRUE(key.getInt("Dword", number));
    EXPECT_EQ(number, 7);
    number = -1;
    for (const char* name : {"Qword", "Text", "Blob", "Missing"}) {
        EXPECT_FALSE(key.getInt(name, number)) << name;
        EXPECT_EQ(number, -1);
    }
    for (const char* name : {"Dword", "Qword", "Blob", "Missing"}) {
        EXPECT_FALSE(key.getString(name, text)) << name;
        EXPECT_EQ(text, "unchanged");
    }
    EXPECT_TRUE(key.getString(std::string("Multi"), text));
    EXPECT_EQ(text, "a");
    std::vector<RegistryKey::ValueInfo> values;
    EXPECT_TRUE(key.enumerateValues(values));
    EXPECT_EQ(listing(values), (std::vector<std::string>{"Dword:1@0", "Qword:1@0", "Text:2@0", "Multi:2@0"}));
}

TEST_F(RegistryKeys, MergedReadingPrefersTheUserKey) {
    const std::string path = "Software\\Orvanne\\P";
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "Both", reg::Value::sz(u"user"));
    seed(reg::Hive::LocalMachine, reg::View::Bits64, path, "Both", reg::Value::sz(u"machine"));
    seed(reg::Hive::LocalMachine, reg::View::Bits32, path, "Old", reg::Value::dword(32));
    RegistryKey key;
    ASSERT_TRUE(key.open(path, 0x081));
    EXPECT_TRUE(key.isOpen());
    std::string text;
    int number = 0;
    EXPECT_TRUE(key.getString("Both", text));
    EXPECT_EQ(text, "user");
    EXPECT_TRUE(key.getInt("Old", number));
    EXPECT_EQ(number, 32);
    EXPECT_FALSE(key.setInt("Old", 1)); // merged keys are read-only
    std::vector<RegistryKey::ValueInfo> values;
    EXPECT_TRUE(key.enumerateValues(values));
    EXPECT_EQ(listing(values), (std::vector<std::string>{"Both:2@0", "Both:2@1", "Old:1@2"}));

    ASSERT_TRUE(key.open(path, 0x181));
    EXPECT_TRUE(key.getString("Both", text));
    EXPECT_EQ(text, "machine");

    // Opens when any of the three opens; none is a failure.
    EXPECT_TRUE(key.open("Software\\Orvanne\\P", 0x081));
    EXPECT_FALSE(key.open("Software\\Orvanne\\Nowhere", 0x081));
    EXPECT_FALSE(key.isOpen());
}

// A name too long for the listing's buffer is left out without hiding the values after it.
TEST_F(RegistryKeys, ListingSkipsOverlongNamesAndGoesOn) {
    const std::string path = "Software\\Orvanne\\L";
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, std::string(254, 'a'), reg::Value::dword(1));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, std::string(255, 'b'), reg::Value::dword(1));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, path, "After", reg::Value::dword(1));
    RegistryKey key;
    ASSERT_TRUE(key.open(path, 9));
    std::vector<RegistryKey::ValueInfo> values{{"earlier", 2, 0}};
    EXPECT_TRUE(key.enumerateValues(values));
    EXPECT_EQ(listing(values),
              (std::vector<std::string>{"earlier:2@0", std::string(254, 'a') + ":1@0", "After:1@0"}));
}

// Machine keys through the elevated registry server: the path goes to the server split at its
// last backslash; the 32-bit view is reached below "Wow6432Node".
TEST_F(RegistryKeys, MachineKeysThroughTheServer) {
    RegistryKey key;
    EXPECT_FALSE(key.open("SOFTWARE\\Orvanne\\P", 0x070)); // no server
    EXPECT_FALSE(key.isOpen());

    installServer();
    ASSERT_TRUE(key.open("sOFTWARE\\Orvanne\\P", 0x070));
    EXPECT_TRUE(key.isOpen());
    EXPECT_TRUE(key.setInt("Level", 3));
    EXPECT_TRUE(key.setString("Where", "there"));
    int number = 0;
    std::string text;
    EXPECT_TRUE(key.getInt("Level", number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(key.getString("Where", text));
    EXPECT_EQ(text, "there");
    const std::string base = "setBaseKey Software\\Wow6432Node\\Orvanne";
    EXPECT_EQ(server->calls,
              (std::vector<std::string>{base, "setSubKey P", base, "setSubKey P", "setDwordValue Level=3", base,
                                        "setSubKey P", "setStringValue Where=there", base, "setSubKey P",
                                        "getDwordValue Level", base, "setSubKey P", "getStringValue Where"}));
    // Every operation gave the server back: the next one starts a new one.
    EXPECT_EQ(serversMade, 5);

    // Only the first nine characters are rewritten, and only when they read "Software\".
    server->calls.clear();
    ASSERT_TRUE(key.open("Soft\\P", 0x070));
    EXPECT_EQ(server->calls, (std::vector<std::string>{"setBaseKey Soft", "setSubKey P"}));
    server->calls.clear();
    ASSERT_TRUE(key.open("Leaf", 0x030));
    EXPECT_EQ(server->calls, (std::vector<std::string>{"setSubKey Leaf"}));
    server->answer = OVN::GP::serverFailed;
    EXPECT_FALSE(key.open("Software\\X", 0x030));
    EXPECT_FALSE(key.isOpen());

    // Nothing on the machine hive was touched.
    EXPECT_FALSE(fs::exists(machineHive()));
}

// An elevated process opens the same key directly in the 32-bit view, path unchanged.
TEST_F(RegistryKeys, ElevatedProcessOpensMachineKeysDirectly) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a process with administrator rights";
    seed(reg::Hive::LocalMachine, reg::View::Bits32, "SOFTWARE\\Orvanne\\P", "v", reg::Value::sz(u"direct"));
    installServer();
    EXPECT_EQ(inChild([this] {
                  OVN::GP::startComAndTestElevation();
                  if (!OVN::GP::isProcessElevated())
                      return 1;
                  RegistryKey key;
                  std::string text;
                  if (!key.open("SOFTWARE\\Orvanne\\P", 0x071) || !key.getString("v", text) || text != "direct")
                      return 2;
                  return serversMade == 0 ? 0 : 3;
              }),
              0);
}

TEST_F(RegistryKeys, OpeningAgainClosesFirst) {
    seed(reg::Hive::CurrentUser, reg::View::Bits64, "Software\\A", "v", reg::Value::dword(1));
    RegistryKey key;
    ASSERT_TRUE(key.open("Software\\A", 11));
    EXPECT_FALSE(key.open("Software\\Missing", 11));
    int number = 0;
    EXPECT_FALSE(key.getInt("v", number));
    EXPECT_FALSE(key.setInt("v", 2));
    std::vector<RegistryKey::ValueInfo> values;
    EXPECT_FALSE(key.enumerateValues(values));
}

} // namespace
