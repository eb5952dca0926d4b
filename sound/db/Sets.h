#pragma once
// Named sets of attributes, the key row by which texts are found, dead attribute rows, item
// lookups by identifier and the category paths of property keys. Free functions; any thread:
// all but the row builder and the path functions hold the database mutex.

#include "sound/db/Value.h"

#include "sys/metakit/Row.h"

#include <cstdint>
#include <string>

namespace OVN::DB {

int32_t findOrAddSet(const std::string& title);
int32_t findSet(const std::string& title);
StringList getSetMembers(int32_t set);
void setSetMembers(int32_t set, const StringList& texts);
void addSetMember(int32_t set, const std::string& text);
void removeSetMember(int32_t set, const std::string& text);

// Value = the text's bytes, UpperCase = its upper-cased bytes, Debug = the text.
metakit::Row makeTextRow(const std::string& text);
// The attribute row of a text, created (reusing a dead row first) when missing. Mutex held.
int32_t findOrCreateAttribute(const std::string& text);
// Takes one occurrence of the attribute from the item. Mutex held.
void removeAttributeFromItem(int32_t item, int32_t attribute);

bool findItemByIdentifier(int32_t identifier, int32_t& row);
bool hasItemWithIdentifier(int32_t identifier);

int32_t findOrAddCategory(int32_t parent, const std::string& name);
StringList splitPath(const std::string& text);
std::string nextPathToken(const std::string& text, size_t& position);
void addCategoryPath(const StringList& parts);

} // namespace OVN::DB
