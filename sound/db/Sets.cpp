#include "sound/db/Sets.h"

#include "sound/db/Access.h"
#include "sound/db/Text.h"

#include "platform/DebugLog.h"

namespace OVN::DB {

using detail::Access;

metakit::Row makeTextRow(const std::string& text)
{
    return metakit::Row().setBytes("Value", text).setBytes("UpperCase", upperCaseText(text)).setString("Debug", text);
}

int32_t findOrCreateAttribute(const std::string& text)
{
    Access s("findOrCreateAttribute");
    if (!s)
        return -1;
    const metakit::Row key = makeTextRow(text);
    const int found = s->attributes.find(key);
    if (found >= 0)
        return found;
    while (s->deadAttributes.size() > 0) {
        const int32_t row = s->deadAttributes.getInt(0, 0);
        s->deadAttributes.removeAt(0);
        if (row >= 0 && row < s->attributes.size()) {
            // Writing the key row empties every other column, the usage list included.
            s->attributes.setAt(row, key);
            return row;
        }
        logBadIndex("findOrCreateAttribute", "dead attribute", row);
    }
    return s->attributes.add(key);
}

void removeAttributeFromItem(int32_t item, int32_t attribute)
{
    Access s("removeAttributeFromItem");
    if (!s || !s.item(item))
        return;
    metakit::View own = s->items.subview(item, Col::ItemAttributes);
    const int at = own.findInt(0, attribute);
    if (at < 0)
        return;
    s->updateUsedBy(s->attributes, attribute, Col::TextUsedBy, item, false);
    own.removeAt(at);
}

int32_t findOrAddSet(const std::string& title)
{
    Access s("findOrAddSet");
    if (!s)
        return -1;
    const metakit::Row row = metakit::Row().setBytes("Title", title).setString("Debug", title);
    const int found = s->sets.find(row);
    return found >= 0 ? found : s->sets.add(row);
}

int32_t findSet(const std::string& title)
{
    Access s("findSet");
    if (!s)
        return -1;
    return s->sets.find(metakit::Row().setBytes("Title", title));
}

StringList getSetMembers(int32_t set)
{
    StringList texts;
    Access s("getSetMembers");
    if (!s || !s.set(set))
        return texts;
    metakit::View members = s->sets.subview(set, Col::SetMembers);
    for (int i = 0; i < members.size(); ++i)
        texts.push_back(std::string(s->attributes.getBytes(members.getInt(i, 0), Col::TextValue)));
    return texts;
}

void setSetMembers(int32_t set, const StringList& texts)
{
    Access s("setSetMembers");
    if (!s || !s.set(set))
        return;
    s->sets.subview(set, Col::SetMembers).setSize(0);
    for (const auto& text : texts) {
        const int32_t attribute = findOrCreateAttribute(text);
        metakit::View members = s->sets.subview(set, Col::SetMembers);
        if (members.findInt(0, attribute) < 0)
            members.add(metakit::Row().setInt("Index", attribute));
    }
}

void addSetMember(int32_t set, const std::string& text)
{
    Access s("addSetMember");
    if (!s || !s.set(set))
        return;
    const int32_t attribute = findOrCreateAttribute(text);
    metakit::View members = s->sets.subview(set, Col::SetMembers);
    if (members.findInt(0, attribute) < 0)
        members.add(metakit::Row().setInt("Index", attribute));
}

void removeSetMember(int32_t set, const std::string& text)
{
    Access s("removeSetMember");
    if (!s || !s.set(set))
        return;
    const int attribute = s->attributes.find(makeTextRow(text));
    if (attribute < 0)
        return;
    metakit::View members = s->sets.subview(set, Col::SetMembers);
    const int at = members.findInt(0, attribute);
    if (at >= 0)
        members.removeAt(at);
}

bool findItemByIdentifier(int32_t identifier, int32_t& row)
{
    row = -1;
    Access s("findItemByIdentifier");
    if (!s)
        return false;
    row = s->items.findInt(Col::ItemIdentifier, identifier);
    return row >= 0;
}

bool hasItemWithIdentifier(int32_t identifier)
{
    int32_t row;
    return findItemByIdentifier(identifier, row);
}

int32_t findOrAddCategory(int32_t parent, const std::string& name)
{
    Access s("findOrAddCategory");
    if (!s)
        return -1;
    const metakit::Row row = metakit::Row().setInt("Parent", parent).setBytes("Name", name);
    const int found = s->propertyCategories.find(row);
    return found >= 0 ? found : s->propertyCategories.add(row);
}

std::string nextPathToken(const std::string& text, size_t& position)
{
    while (position < text.size() && text[position] == ':')
        ++position;
    if (position >= text.size())
        return {};
    const size_t end = text.find(':', position);
    const size_t stop = end == std::string::npos ? text.size() : end;
    std::string token = text.substr(position, stop - position);
    position = stop;
    return token;
}

StringList splitPath(const std::string& text)
{
    StringList parts;
    size_t position = 0;
    for (;;) {
        std::string token = nextPathToken(text, position);
        if (token.empty())
            return parts;
        parts.push_back(std::move(token));
    }
}

void addCategoryPath(const StringList& parts)
{
    int32_t parent = -1;
    for (const auto& part : parts)
        parent = findOrAddCategory(parent, part);
}

} // namespace OVN::DB
