#include "platform/registry/HiddenSwitches.h"

#include "platform/registry/RegistryKey.h"

#include <algorithm>

namespace OVN::GP {

namespace {

bool loaded = false;
std::vector<bool> switchBits;

} // namespace

void HiddenSwitches::loadNamed(const std::string& subPath, const std::map<std::string, int>& table) {
    if (table.empty())
        return;
    const auto [smallest, largest] = std::minmax_element(
        table.begin(), table.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    if (smallest->second < 0 || largest->second > maxIndex)
        return;
    std::vector<std::string> names(static_cast<size_t>(largest->second) + 1);
    for (const auto& [name, index] : table)
        names[static_cast<size_t>(index)] = name;
    load(subPath, names);
}

void HiddenSwitches::load(const std::string& subPath, const std::vector<std::string>& names) {
    if (loaded)
        return;
    loaded = true;
    RegistryKey key;
    std::vector<RegistryKey::ValueInfo> values;
    if (!key.open("Software\\Orvanne\\" + subPath, RegistryKey::CurrentUser | RegistryKey::Read) ||
        !key.enumerateValues(values))
        return;
    switchBits.assign(names.size(), false);
    for (size_t i = 0; i < names.size(); ++i) {
        // An index without a name has no value; it must not pick up the key's unnamed value.
        if (names[i].empty())
            continue;
        const auto found = std::find_if(values.begin(), values.end(),
                                        [&](const RegistryKey::ValueInfo& v) { return v.name == names[i]; });
        int number = 0;
        if (found != values.end() && key.getInt(names[i], number))
            switchBits[i] = number != 0;
    }
    key.close();
}

bool HiddenSwitches::isOn(int index) {
    return loaded && index >= 0 && static_cast<size_t>(index) < switchBits.size() && switchBits[static_cast<size_t>(index)];
}

} // namespace OVN::GP
