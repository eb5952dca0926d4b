#pragma once
// Typed reads of preset items' properties in the sound database, the file path of a rack
// preset item, the item of a "URL" text and the factory-content test. Free functions; any
// thread (each database call takes the database mutex itself). Reads report absence by false
// or -1 and leave their outputs untouched.

#include "sound/db/Value.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace OVN::VLTR::GUI {
class VT4BrowserController;
}

namespace OVN::PM::MGR {

// The pack code of the user's own content, 'user'.
inline constexpr int32_t kUserPackCode = 0x75736572;

// False (output unchanged) for item -1, an item without an entry for the key, or a value of
// another kind.
bool getStringProperty(int32_t item, int32_t key, std::string& text);
bool getIntProperty(int32_t item, int32_t key, int32_t& value);
// On success the output shares the stored list.
bool getTextListProperty(int32_t item, int32_t key, OVN::DB::StringList& list);
// A new shared text list without entries, for the output of getTextListProperty.
OVN::DB::StringList makeEmptyTextList();
// The item's "Name" text as a file of the rack-preset kind inside its "__PRESET_PATH" folder
// (missing texts count as empty; the name's last extension is replaced). Empty when the name
// holds a separator and would lead out of the folder.
std::filesystem::path getPresetFilePath(int32_t item);
// The entry ("URL", text) of the location text, found ignoring letter case or created (an
// unknown text becomes a value no item carries); never -1.
int32_t findUrlValue(const std::string& locationText);
// The item identified by the entry; -1 when none is (nothing is created).
int32_t itemOfPropertyValue(int32_t entry);
// True when the item's "__PACK_ID" is an integer other than 'user'.
bool isFactoryPreset(int32_t item);
// The item's "Name" text; false (output unchanged) when it is absent or not a text.
bool getItemName(const VLTR::GUI::VT4BrowserController* controller, int32_t item, std::string& name);

} // namespace OVN::PM::MGR
