#include "sound/presets/PresetPositions.h"

#include "sound/db/Items.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/info/OrderingKey.h"
#include "sound/info/PresetLocation.h"
#include "sound/presets/ItemProperties.h"

#include <cstring>

namespace OVN::PM::MGR {

int32_t getItemPosition(int32_t item, const std::string& locationText)
{
    int32_t position = -1;
    if (!getIntProperty(item, orderingKey(locationText), position))
        return -1;
    return position;
}

int32_t getItemPositionIn(int32_t item, const PresetLocation& location)
{
    return getItemPosition(item, location.toString(-1, true));
}

void readItemOrderings(int32_t item, std::map<std::string, int32_t>& positions)
{
    if (item == -1)
        return;
    const size_t prefixLength = std::strlen(kPresetOrderingKey);
    for (const int32_t entry : OVN::DB::getItemProperties(item)) {
        const std::string keyName = OVN::DB::getPropertyKeyName(OVN::DB::getPropertyEntryKey(entry));
        if (keyName.compare(0, prefixLength, kPresetOrderingKey) != 0)
            continue;
        const OVN::DB::Value value = OVN::DB::getPropertyValue(entry);
        positions[locationTextOfKey(keyName.substr(prefixLength))] =
            value.tag() == OVN::DB::Value::Integer ? value.integer() : -1;
    }
}

} // namespace OVN::PM::MGR
