#pragma once
// The access layer of the sound database: find, create, read, change and remove items (presets),
// their attributes (tags) and their typed properties. Free functions; any thread: each holds
// the database mutex for its whole run. Indices outside their view give the operation's
// not-found result (-1, false, an empty value or list, no change) and are logged.

#include "sound/db/Value.h"

#include <cstdint>
#include <string>

namespace OVN::DB {

// Property key texts used by the preset manager (an item's identifying entry is its URL).
inline constexpr const char* kNameKey = "Name";
inline constexpr const char* kUrlKey = "URL";
inline constexpr const char* kVendorKey = "Vendor";
inline constexpr const char* kAuthorKey = "Author";
inline constexpr const char* kBankKey = "Bank";
inline constexpr const char* kCommentKey = "Comment";
inline constexpr const char* kExternalComponentsKey = "External Components";
inline constexpr const char* kColorKey = "Color";
inline constexpr const char* kDateModifiedKey = "Date Modified";
inline constexpr const char* kRatingKey = "Rating";
inline constexpr const char* kInputsKey = "Inputs";
inline constexpr const char* kOutputsKey = "Outputs";
inline constexpr const char* kUseCountKey = "Use Count";
inline constexpr const char* kFlagKey = "Flag";
inline constexpr const char* kComponentsKey = "Components";
inline constexpr const char* kAttributisedKey = "Attributised";

int32_t findPropertyKey(const std::string& name);
int32_t findPropertyValue(int32_t key, const std::string& text, bool exact);
int32_t resolvePropertyValue(int32_t key, const Value& value);
int32_t findItemByValue(int32_t entry);
int32_t findItemProperty(int32_t item, int32_t key);
Value getPropertyValue(int32_t entry);
int32_t getPropertyEntryKey(int32_t entry);
std::string getPropertyKeyName(int32_t key);
void setItemProperty(int32_t item, int32_t key, const Value& value);
void setItemPropertyEntry(int32_t item, int32_t entry);
void removeItemProperty(int32_t item, int32_t key);
void removeItemPropertyEntry(int32_t item, int32_t entry);
IndexList getItemProperties(int32_t item);
int32_t getItemIdentifier(int32_t item);
void addItemAttribute(int32_t item, const std::string& text);
void removeItemAttribute(int32_t item, const std::string& text);
bool hasItemAttribute(int32_t item, const std::string& text);
StringList getItemAttributes(int32_t item);
void removeItem(int32_t item);
ValueList getPropertyValues(int32_t key);
IndexList getPropertyEntries(int32_t key);

} // namespace OVN::DB
