#pragma once
// Process-wide numbered on/off switches, loaded once from DWORD values of a key under the
// current user ("Software\Orvanne\<sub-path>"): a switch is on when its value exists and is a
// non-zero DWORD; a missing key, value or other type leaves it off. Load once at start-up
// before any query; isOn then answers from any thread without a lock.

#include <array>
#include <map>
#include <string>
#include <vector>

namespace OVN::GP {

// The product's switches and the names of their values, the one table both the loader and
// the queries use.
enum HiddenSwitch : int {
    SoundDesignSwitch = 0,      // the sound-design mode entry
    ExtraComponentsSwitch = 1,  // component types not yet released
    TestAutomationSwitch = 2,   // test automation
};
inline constexpr std::array<const char*, 3> hiddenSwitchValueNames = {
    "EnableSoundDesignMode",
    "EnableUnreleasedComponents",
    "EnableTestAutomation",
};

class HiddenSwitches {
public:
    HiddenSwitches() = delete;

    // Highest switch index a table may use.
    static constexpr int maxIndex = 1023;

    // From a table of value name to switch index: loads nothing when an index lies outside
    // 0..maxIndex; otherwise calls load with the names by index.
    static void loadNamed(const std::string& subPath, const std::map<std::string, int>& table);
    // names[i] is the value name of switch i (empty: no value). Only the first load of the
    // process reads anything.
    static void load(const std::string& subPath, const std::vector<std::string>& names);
    // False before loading and for an index outside the loaded set.
    static bool isOn(int index);
};

} // namespace OVN::GP
