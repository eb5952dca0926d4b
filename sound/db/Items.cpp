#include "sound/db/Items.h"

#include "sound/db/Access.h"
#include "sound/db/Sets.h"
#include "sound/db/Text.h"

#include "platform/DebugLog.h"

namespace OVN::DB {

namespace detail {

Access::Access(const char* operation) : m_lock(databaseMutex), m_operation(operation), m_storage(openStorage())
{
    if (!m_storage)
        OVN::GP::debugPrint("OVN::DB::%s: the database is not open\n", operation);
}

bool Access::check(int32_t value, int32_t limit, const char* what) const
{
    if (value >= 0 && value < limit)
        return true;
    logBadIndex(m_operation, what, value);
    return false;
}

bool Access::item(int32_t item) const
{
    return check(item, m_storage->items.size(), "item");
}

bool Access::entry(int32_t entry) const
{
    return check(entry, m_storage->propertiesMap.size(), "entry");
}

bool Access::key(int32_t key) const
{
    return check(key, m_storage->propertyKeys.size(), "key");
}

bool Access::set(int32_t set) const
{
    return check(set, m_storage->sets.size(), "set");
}

} // namespace detail

using detail::Access;

namespace {

std::string dateTimeBytes(int64_t ticks)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint64_t>(ticks) >> (8 * i)) & 0xFF);
    return bytes;
}

int64_t ticksOf(std::string_view bytes)
{
    uint64_t ticks = 0;
    for (size_t i = 0; i < 8 && i < bytes.size(); ++i)
        ticks |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return static_cast<int64_t>(ticks);
}

// The text row of a text by its exact bytes, appended when missing.
int32_t findOrAddText(Storage& s, const std::string& text)
{
    const int row = s.propertyStrings.find(metakit::Row().setBytes("Value", text));
    return row >= 0 ? row : s.propertyStrings.add(makeTextRow(text));
}

int32_t findOrAddPair(Storage& s, int32_t key, int32_t text)
{
    const metakit::Row pair = metakit::Row().setInt("Key", key).setInt("Value", text);
    const int row = s.listValueMap.find(pair);
    return row >= 0 ? row : s.listValueMap.add(pair);
}

int32_t findOrAddEntry(Storage& s, int32_t key, int32_t type, int32_t value)
{
    const metakit::Row entry = metakit::Row().setInt("Key", key).setInt("Type", type).setInt("Value", value);
    const int row = s.propertiesMap.find(entry);
    return row >= 0 ? row : s.propertiesMap.add(entry);
}

int32_t entryKey(const Storage& s, int32_t entry)
{
    return entry >= 0 && entry < s.propertiesMap.size() ? s.propertiesMap.getInt(entry, Col::EntryKey) : -1;
}

// Takes the item out of every usage list it is in through its entries and attributes.
void dropMemberships(Storage& s, int32_t item)
{
    metakit::View properties = s.items.subview(item, Col::ItemProperties);
    for (int i = 0; i < properties.size(); ++i)
        s.updateEntryUsage(properties.getInt(i, 0), item, false);
    metakit::View own = s.items.subview(item, Col::ItemAttributes);
    for (int i = 0; i < own.size(); ++i)
        s.updateUsedBy(s.attributes, own.getInt(i, 0), Col::TextUsedBy, item, false);
}

Value readValue(Storage& s, int32_t entry)
{
    const int32_t value = s.propertiesMap.getInt(entry, Col::EntryValue);
    switch (s.propertiesMap.getInt(entry, Col::EntryType)) {
    case TypeInteger: return Value(s.propertyIntegers.getInt(value, Col::ValueValue));
    case TypeText: return Value(std::string(s.propertyStrings.getBytes(value, Col::TextValue)));
    case TypeDateTime: return Value(DateTime{ticksOf(s.propertyDateTimes.getBytes(value, Col::ValueValue))});
    case TypeTextList: {
        StringList texts;
        metakit::View elements = s.propertyStringLists.subview(value, Col::ListValues);
        for (int i = 0; i < elements.size(); ++i)
            texts.push_back(std::string(s.propertyStrings.getBytes(elements.getInt(i, 0), Col::TextValue)));
        return Value(std::move(texts));
    }
    default: return Value();
    }
}

} // namespace

int32_t findPropertyKey(const std::string& name)
{
    Access s("findPropertyKey");
    if (!s)
        return -1;
    std::string keyName = name;
    StringList parts = splitPath(name);
    if (parts.size() >= 2) {
        keyName = parts[parts.size() - 1];
        StringList categories;
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            categories.push_back(parts[i]);
        addCategoryPath(categories);
    }
    const metakit::Row key = metakit::Row().setBytes("Key", keyName);
    const int row = s->propertyKeys.find(key);
    return row >= 0 ? row : s->propertyKeys.add(key);
}

int32_t findPropertyValue(int32_t key, const std::string& text, bool exact)
{
    Access s("findPropertyValue");
    if (!s || !s.key(key))
        return -1;
    int row = -1;
    if (exact) {
        row = s->propertyStrings.find(metakit::Row().setBytes("Value", text));
    } else {
        const std::string upper = upperCaseText(text);
        metakit::View& view = s->propertyStringsUpper;
        for (int i = 0; i < view.size(); ++i) {
            if (view.getBytes(i, Col::UpperUpperCase) == upper) {
                row = i;
                break;
            }
        }
    }
    if (row < 0)
        row = s->propertyStrings.add(makeTextRow(text));
    return findOrAddEntry(*s, key, TypeText, row);
}

int32_t resolvePropertyValue(int32_t key, const Value& value)
{
    Access s("resolvePropertyValue");
    if (!s || !s.key(key))
        return -1;
    int32_t type = TypeInteger;
    int32_t row = -1;
    switch (value.tag()) {
    case Value::Text:
        type = TypeText;
        row = findOrAddText(*s, value.text());
        findOrAddPair(*s, key, row);
        break;
    case Value::TextList: {
        type = TypeTextList;
        std::vector<int32_t> elements;
        for (const auto& text : value.textList()) {
            const int32_t textRow = findOrAddText(*s, text);
            findOrAddPair(*s, key, textRow);
            elements.push_back(textRow);
        }
        metakit::View& lists = s->propertyStringLists;
        for (int i = 0; i < lists.size() && row < 0; ++i) {
            metakit::View stored = lists.subview(i, Col::ListValues);
            if (stored.size() != static_cast<int>(elements.size()))
                continue;
            bool equal = true;
            for (size_t k = 0; k < elements.size() && equal; ++k)
                equal = stored.getInt(static_cast<int>(k), 0) == elements[k];
            if (equal)
                row = i;
        }
        if (row < 0) {
            row = lists.add(metakit::Row());
            metakit::View stored = lists.subview(row, Col::ListValues);
            for (const int32_t element : elements)
                stored.add(metakit::Row().setInt("Value", element));
        }
        break;
    }
    case Value::Time: {
        type = TypeDateTime;
        const metakit::Row time = metakit::Row().setBytes("Value", dateTimeBytes(value.dateTime().ticks));
        row = s->propertyDateTimes.find(time);
        if (row < 0)
            row = s->propertyDateTimes.add(time);
        break;
    }
    default: {
        const metakit::Row number = metakit::Row().setInt("Value", value.integer());
        row = s->propertyIntegers.find(number);
        if (row < 0)
            row = s->propertyIntegers.add(number);
        break;
    }
    }
    return findOrAddEntry(*s, key, type, row);
}

int32_t findItemByValue(int32_t entry)
{
    Access s("findItemByValue");
    if (!s || !s.entry(entry))
        return -1;
    metakit::View used = s->propertiesMap.subview(entry, Col::EntryUsedBy);
    int32_t item = -1;
    if (used.size() == 1)
        item = used.getInt(0, 0);
    else if (used.size() >= 2)
        item = s->items.findInt(Col::ItemIdentifier, entry);
    if (item < 0) {
        const metakit::Row row = metakit::Row().setInt("Identifier", entry);
        if (s->deadItems.size() > 0) {
            item = s->deadItems.getInt(0, 0);
            s->deadItems.removeAt(0);
            // Whatever was given to the deleted item since its deletion goes with its old
            // content, so that no usage list keeps naming it.
            dropMemberships(*s, item);
            s->items.setAt(item, row);
        } else {
            item = s->items.add(row);
        }
    }
    setItemPropertyEntry(item, entry);
    return item;
}

int32_t findItemProperty(int32_t item, int32_t key)
{
    Access s("findItemProperty");
    if (!s || !s.item(item))
        return -1;
    metakit::View properties = s->items.subview(item, Col::ItemProperties);
    for (int i = 0; i < properties.size(); ++i) {
        const int32_t entry = properties.getInt(i, 0);
        if (entryKey(*s, entry) == key)
            return entry;
    }
    return -1;
}

Value getPropertyValue(int32_t entry)
{
    if (entry == -1)
        return Value();
    Access s("getPropertyValue");
    if (!s || !s.entry(entry))
        return Value();
    return readValue(*s, entry);
}

int32_t getPropertyEntryKey(int32_t entry)
{
    Access s("getPropertyEntryKey");
    if (!s || !s.entry(entry))
        return -1;
    return entryKey(*s, entry);
}

std::string getPropertyKeyName(int32_t key)
{
    Access s("getPropertyKeyName");
    if (!s || !s.key(key))
        return {};
    return std::string(s->propertyKeys.getBytes(key, Col::KeyKey));
}

void setItemProperty(int32_t item, int32_t key, const Value& value)
{
    const int32_t entry = resolvePropertyValue(key, value);
    if (entry >= 0)
        setItemPropertyEntry(item, entry);
}

void setItemPropertyEntry(int32_t item, int32_t entry)
{
    Access s("setItemPropertyEntry");
    if (!s || !s.item(item) || !s.entry(entry))
        return;
    s->updateEntryUsage(entry, item, true);
    const int32_t key = entryKey(*s, entry);
    const int32_t identifier = s->items.getInt(item, Col::ItemIdentifier);
    const int32_t identifierKey = identifier >= 0 ? entryKey(*s, identifier) : -1;
    metakit::View properties = s->items.subview(item, Col::ItemProperties);
    for (int i = 0; i < properties.size(); ++i) {
        const int32_t old = properties.getInt(i, 0);
        if (entryKey(*s, old) != key)
            continue;
        if (key == identifierKey)
            s->items.setInt(item, Col::ItemIdentifier, entry);
        s->updateEntryUsage(old, item, false);
        properties.setInt(i, 0, entry);
        return;
    }
    properties.add(metakit::Row().setInt("Index", entry));
}

namespace {

template <class Match>
void removeFirstProperty(Storage& s, int32_t item, Match match)
{
    metakit::View properties = s.items.subview(item, Col::ItemProperties);
    for (int i = 0; i < properties.size(); ++i) {
        const int32_t entry = properties.getInt(i, 0);
        if (!match(entry))
            continue;
        s.updateEntryUsage(entry, item, false);
        properties.removeAt(i);
        return;
    }
}

} // namespace

void removeItemProperty(int32_t item, int32_t key)
{
    Access s("removeItemProperty");
    if (!s || !s.item(item))
        return;
    removeFirstProperty(*s, item, [&](int32_t entry) { return entryKey(*s, entry) == key; });
}

void removeItemPropertyEntry(int32_t item, int32_t entry)
{
    Access s("removeItemPropertyEntry");
    if (!s || !s.item(item))
        return;
    removeFirstProperty(*s, item, [&](int32_t e) { return e == entry; });
}

IndexList getItemProperties(int32_t item)
{
    IndexList list;
    Access s("getItemProperties");
    if (!s || !s.item(item))
        return list;
    metakit::View properties = s->items.subview(item, Col::ItemProperties);
    for (int i = 0; i < properties.size(); ++i)
        list.push_back(properties.getInt(i, 0));
    return list;
}

int32_t getItemIdentifier(int32_t item)
{
    Access s("getItemIdentifier");
    if (!s || !s.item(item))
        return -1;
    return s->items.getInt(item, Col::ItemIdentifier);
}

void addItemAttribute(int32_t item, const std::string& text)
{
    Access s("addItemAttribute");
    if (!s || !s.item(item))
        return;
    const int32_t attribute = findOrCreateAttribute(text);
    metakit::View own = s->items.subview(item, Col::ItemAttributes);
    if (own.findInt(0, attribute) >= 0)
        return;
    own.add(metakit::Row().setInt("Index", attribute));
    s->updateUsedBy(s->attributes, attribute, Col::TextUsedBy, item, true);
}

void removeItemAttribute(int32_t item, const std::string& text)
{
    Access s("removeItemAttribute");
    if (!s || !s.item(item))
        return;
    const int attribute = s->attributes.find(metakit::Row().setBytes("Value", text));
    if (attribute >= 0)
        removeAttributeFromItem(item, attribute);
}

bool hasItemAttribute(int32_t item, const std::string& text)
{
    Access s("hasItemAttribute");
    if (!s || !s.item(item))
        return false;
    const int attribute = s->attributes.find(makeTextRow(text));
    return attribute >= 0 && s->items.subview(item, Col::ItemAttributes).findInt(0, attribute) >= 0;
}

StringList getItemAttributes(int32_t item)
{
    StringList texts;
    Access s("getItemAttributes");
    if (!s || !s.item(item))
        return texts;
    metakit::View own = s->items.subview(item, Col::ItemAttributes);
    for (int i = 0; i < own.size(); ++i)
        texts.push_back(std::string(s->attributes.getBytes(own.getInt(i, 0), Col::TextValue)));
    return texts;
}

void removeItem(int32_t item)
{
    Access s("removeItem");
    if (!s || !s.item(item))
        return;
    dropMemberships(*s, item);
    s->items.setInt(item, Col::ItemIdentifier, -1);
    s->items.subview(item, Col::ItemProperties).setSize(0);
    s->items.subview(item, Col::ItemAttributes).setSize(0);
    if (s->deadItems.findInt(0, item) < 0)
        s->deadItems.add(metakit::Row().setInt("Index", item));
}

ValueList getPropertyValues(int32_t key)
{
    ValueList values;
    Access s("getPropertyValues");
    if (!s)
        return values;
    metakit::View& entries = s->propertiesMap;
    for (int e = 0; e < entries.size(); ++e) {
        if (entries.getInt(e, Col::EntryKey) == key && entries.subview(e, Col::EntryUsedBy).size() > 0)
            values.push_back(readValue(*s, e));
    }
    return values;
}

IndexList getPropertyEntries(int32_t key)
{
    IndexList list;
    Access s("getPropertyEntries");
    if (!s)
        return list;
    metakit::View& entries = s->propertiesMap;
    for (int e = 0; e < entries.size(); ++e) {
        if (entries.getInt(e, Col::EntryKey) == key && entries.subview(e, Col::EntryUsedBy).size() > 0)
            list.push_back(e);
    }
    return list;
}

} // namespace OVN::DB
