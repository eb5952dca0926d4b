#pragma once
// The property key under which the sound database stores a preset's position inside one tag
// location: "__PRESET_ORDERING=" followed by the location text with the scheme's colon turned
// into a full stop (the database splits key names at colons into category paths). Free
// functions; any thread (the database calls take its mutex).

#include <cstdint>
#include <string>

namespace OVN::PM::MGR {

// The location text as it appears inside the key name: the third character (the colon of
// "RP://" or "CP://") becomes "." when the text is longer than two characters.
std::string locationKeyText(const std::string& locationText);
// The reverse: the third character of a key's location part becomes ":" again.
std::string locationTextOfKey(const std::string& keyText);
// The key index of the location's ordering key, created when missing (never -1).
int32_t orderingKey(const std::string& locationText);

} // namespace OVN::PM::MGR
