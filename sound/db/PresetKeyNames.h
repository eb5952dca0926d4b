#pragma once
// Key texts of the preset manager that the sound database uses, and the check that a user
// attribute file defines the tag-level sets. Constants and a free function; any thread.

#include <string>
#include <vector>

namespace OVN::PM::MGR {

inline constexpr const char* kItemTypeKey = "__ITEM_TYPE";
inline constexpr const char* kPackIdKey = "__PACK_ID";
inline constexpr const char* kPresetPathKey = "__PRESET_PATH";
inline constexpr const char* kPresetOrderingKey = "__PRESET_ORDERING=";
inline constexpr const char* kComponentsTableIdKey = "__COMPONENTS_TABLE_ID";
inline constexpr const char* kRackPresetScheme = "RP://";
inline constexpr const char* kComponentPresetScheme = "CP://";
inline constexpr const char* kRootLevelTags = "__Root-Level-Tags__";
inline constexpr const char* kFirstLevelTags = "__First-Level-Tags__";
inline constexpr const char* kSecondLevelTags = "__Second-Level-Tags__";

// True when the XML file at path has, for every key, a node whose "name" attribute equals it;
// false when the file cannot be read or parsed or a key is missing.
bool userFileHasLevelSets(const std::string& path, const std::vector<std::string>& keys);

} // namespace OVN::PM::MGR
