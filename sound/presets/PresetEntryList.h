#pragma once
// The list of presets that the browser manager's collecting operations fill for the browser:
// the location text the list shows and one entry per preset. A value used by one thread at
// a time.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::PM::MGR {

struct PresetEntry {
    std::string name;
    uint8_t user = 0;
    int32_t item = -1;
    // -1: the preset has no stored position in the list's location.
    int32_t position = -1;
};

class PresetEntryList {
public:
    // Empties every entry's name, removes the entries and empties the location text.
    void clear();
    // The position of the first entry of that item; -1 when there is none or it has none.
    int32_t positionOf(int32_t item) const;

    std::string locationText;
    std::vector<PresetEntry> entries;
};

} // namespace OVN::PM::MGR
