#include "sound/presets/ItemProperties.h"

#include "sound/db/Database.h"
#include "sound/db/Items.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/db/Ordering.h"
#include "sound/db/Query.h"
#include "sound/presets/PresetNames.h"

#include <mutex>

namespace OVN::PM::MGR {

namespace {

// The item's value for the key; empty for item -1 or an item without an entry for it.
OVN::DB::Value itemValue(int32_t item, int32_t key)
{
    if (item == -1)
        return {};
    const int32_t entry = OVN::DB::findItemProperty(item, key);
    return entry == -1 ? OVN::DB::Value() : OVN::DB::getPropertyValue(entry);
}

std::string textOrEmpty(int32_t item, const char* keyName)
{
    std::string text;
    getStringProperty(item, OVN::DB::findPropertyKey(keyName), text);
    return text;
}

} // namespace

bool getStringProperty(int32_t item, int32_t key, std::string& text)
{
    const OVN::DB::Value value = itemValue(item, key);
    if (value.tag() != OVN::DB::Value::Text)
        return false;
    text = value.text();
    return true;
}

bool getIntProperty(int32_t item, int32_t key, int32_t& result)
{
    const OVN::DB::Value value = itemValue(item, key);
    if (value.tag() != OVN::DB::Value::Integer)
        return false;
    result = value.integer();
    return true;
}

bool getTextListProperty(int32_t item, int32_t key, OVN::DB::StringList& list)
{
    const OVN::DB::Value value = itemValue(item, key);
    if (value.tag() != OVN::DB::Value::TextList)
        return false;
    list = value.textList();
    return true;
}

OVN::DB::StringList makeEmptyTextList()
{
    return {};
}

std::filesystem::path getPresetFilePath(int32_t item)
{
    std::string folder = textOrEmpty(item, kPresetPathKey);
    const std::string name = textOrEmpty(item, OVN::DB::kNameKey);
    // The name comes from preset files: one with a separator would name a file elsewhere.
    if (!isPlainFileName(name))
        return {};
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::filesystem::path path = folder.empty() ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
    path.replace_extension(kRackPresetExtension);
    return path;
}

int32_t findUrlValue(const std::string& locationText)
{
    return OVN::DB::findPropertyValue(OVN::DB::findPropertyKey(OVN::DB::kUrlKey), locationText, false);
}

int32_t itemOfPropertyValue(int32_t entry)
{
    if (entry == -1)
        return -1;
    // The items that carry the entry; as for the identifying lookup, a single carrier is the
    // item, among several the one whose identifier the entry is.
    std::lock_guard lock(OVN::DB::databaseMutex);
    OVN::DB::Query::SimpleCallback carriers;
    OVN::DB::executeQuery(OVN::DB::SortedQuery(OVN::DB::Query::makePropertyEntry(entry), {}), carriers);
    const int32_t count = carriers.result->size();
    if (count == 1)
        return carriers.result->at(0);
    for (int32_t position = 0; position < count; ++position) {
        const int32_t item = carriers.result->at(position);
        if (OVN::DB::getItemIdentifier(item) == entry)
            return item;
    }
    return -1;
}

bool isFactoryPreset(int32_t item)
{
    int32_t pack = 0;
    return getIntProperty(item, OVN::DB::findPropertyKey(kPackIdKey), pack) && pack != kUserPackCode;
}

bool getItemName(const VLTR::GUI::VT4BrowserController*, int32_t item, std::string& name)
{
    return getStringProperty(item, OVN::DB::findPropertyKey(OVN::DB::kNameKey), name);
}

} // namespace OVN::PM::MGR
