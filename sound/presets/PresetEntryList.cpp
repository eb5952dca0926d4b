#include "sound/presets/PresetEntryList.h"

#include <algorithm>

namespace OVN::PM::MGR {

void PresetEntryList::clear()
{
    for (PresetEntry& entry : entries)
        entry.name.clear();
    entries.clear();
    locationText.clear();
}

int32_t PresetEntryList::positionOf(int32_t item) const
{
    const auto found = std::find_if(entries.begin(), entries.end(), [item](const PresetEntry& entry) { return entry.item == item; });
    return found != entries.end() ? found->position : -1;
}

} // namespace OVN::PM::MGR
