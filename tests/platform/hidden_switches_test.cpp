#include "RegistryTestFixture.h"

#include "platform/registry/HiddenSwitches.h"

#include <set>

using namespace registry_test;
using OVN::GP::HiddenSwitches;

namespace {

using HiddenSwitchSet = RegistryFixture;

const std::string switchKey = "Software\\Orvanne\\Vellatone 7";

std::vector<std::string> productNames() {
    return {OVN::GP::hiddenSwitchValueNames.begin(), OVN::GP::hiddenSwitchValueNames.end()};
}

// The switches load once per process, so each case runs in a child process; the child answers
// with one bit per queried switch.
int switchesInChild(const std::function<void()>& load, const std::vector<int>& queries) {
    return RegistryFixture::inChild([&] {
        load();
        int bits = 0;
        for (size_t i = 0; i < queries.size(); ++i)
            if (HiddenSwitches::isOn(queries[i]))
                bits |= 1 << i;
        return bits;
    });
}

TEST_F(HiddenSwitchSet, ValueNamesAreDistinctAndReadable) {
    const auto names = productNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
    EXPECT_STREQ(OVN::GP::hiddenSwitchValueNames[OVN::GP::TestAutomationSwitch], "EnableTestAutomation");
}

TEST_F(HiddenSwitchSet, SwitchesFollowTheirUserValues) {
    const std::vector<int> all = {-1, 0, 1, 2, 3};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, reg::Value>> userValues;
        int expected; // bits of `all`
    };
    const std::vector<Case> cases = {
        {"no key", {}, 0},
        {"all absent", {{"Unrelated", reg::Value::dword(1)}}, 0},
        {"on, zero, absent",
         {{"EnableSoundDesignMode", reg::Value::dword(1)}, {"EnableUnreleasedComponents", reg::Value::dword(0)}},
         0b00010},
        {"any non-zero", {{"EnableTestAutomation", reg::Value::dword(0xFFFFFFFF)}}, 0b01000},
        {"text, qword and wrong case stay off",
         {{"EnableSoundDesignMode", reg::Value::sz(u"1")},
          {"EnableUnreleasedComponents", reg::Value::qword(1)},
          {"enabletestautomation", reg::Value::dword(1)}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(root / "user", ec);
        for (const auto& [name, value] : c.userValues)
            seed(reg::Hive::CurrentUser, reg::View::Bits64, switchKey, name, value);
        EXPECT_EQ(switchesInChild([] { HiddenSwitches::load("Vellatone 7", productNames()); }, all), c.expected);
    }
}

TEST_F(HiddenSwitchSet, OnlyTheUserHiveCounts) {
    for (const auto& name : productNames()) {
        seed(reg::Hive::LocalMachine, reg::View::Bits64, "Software\\Orvanne\\Vellatone 7", name, reg::Value::dword(1));
    }
    EXPECT_EQ(switchesInChild([] { HiddenSwitches::load("Vellatone 7", productNames()); }, {0, 1, 2}), 0);
}

TEST_F(HiddenSwitchSet, LoadsOnceAndBeforeLoadingEverythingIsOff) {
    seed(reg::Hive::CurrentUser, reg::View::Bits64, switchKey, "EnableSoundDesignMode", reg::Value::dword(1));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, "Software\\Orvanne\\Other", "EnableUnreleasedComponents",
         reg::Value::dword(1));
    EXPECT_EQ(switchesInChild([] {}, {0, 1}), 0);
    EXPECT_EQ(switchesInChild(
                  [] {
                      HiddenSwitches::load("Vellatone 7", productNames());
                      HiddenSwitches::load("Other", productNames());
                  },
                  {0, 1}),
              0b01);
}

TEST_F(HiddenSwitchSet, NamedTablesMapNamesToIndices) {
    seed(reg::Hive::CurrentUser, reg::View::Bits64, switchKey, "A", reg::Value::dword(1));
    seed(reg::Hive::CurrentUser, reg::View::Bits64, switchKey, "B", reg::Value::dword(1));
    // The key's unnamed value does not switch on an index that has no name.
    seed(reg::Hive::CurrentUser, reg::View::Bits64, switchKey, "", reg::Value::dword(1));
    EXPECT_EQ(switchesInChild([] { HiddenSwitches::loadNamed("Vellatone 7", {{"A", 1023}, {"B", 5}}); },
                              {0, 5, 6, 1023, 1024}),
              0b01010);
    EXPECT_EQ(switchesInChild([] { HiddenSwitches::loadNamed("Vellatone 7", {{"A", 1024}, {"B", 5}}); }, {5, 1024}),
              0);
    EXPECT_EQ(switchesInChild([] { HiddenSwitches::loadNamed("Vellatone 7", {{"A", -1}, {"B", 5}}); }, {5}), 0);
    // A refused table loads nothing, so a later table still can.
    EXPECT_EQ(switchesInChild(
                  [] {
                      HiddenSwitches::loadNamed("Vellatone 7", {{"A", 2000}});
                      HiddenSwitches::loadNamed("Vellatone 7", {{"B", 0}});
                  },
                  {0}),
              1);
}

} // namespace
