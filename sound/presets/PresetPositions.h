#pragma once
// The stored order of presets inside tag locations: an item's position in one location and
// all the positions it holds. Free functions; any thread (the database calls take the
// database mutex themselves).

#include <cstdint>
#include <map>
#include <string>

namespace OVN::PM::MGR {

class PresetLocation;

// The item's integer under the location's ordering key; -1 for item -1, no value or a value
// of another kind.
int32_t getItemPosition(int32_t item, const std::string& locationText);
int32_t getItemPositionIn(int32_t item, const PresetLocation& location);
// Adds every ordering the item holds: location text -> position (-1 for a value that is not
// an integer); entries already in the map are overwritten.
void readItemOrderings(int32_t item, std::map<std::string, int32_t>& positions);

} // namespace OVN::PM::MGR
