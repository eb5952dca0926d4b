#include "sound/db/AttributeDefinitions.h"

#include "sound/db/Database.h"
#include "sound/db/PresetKeyNames.h"
#include "sound/db/Sets.h"

#include "platform/DebugLog.h"
#include "platform/TextConversion.h"

#include <pugixml.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace OVN::DB {

namespace {

const char* const kRootName = "talvrin2-attribute-definition";
constexpr int kFirstVersion = 101;
constexpr int kLastVersion = 110;

std::set<std::string>& builtInProperties()
{
    static std::set<std::string> names;
    return names;
}

// Decimal integer; 0 when empty or not a number.
int toInt(const char* text)
{
    int value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, error] = std::from_chars(text, end, value);
    return error == std::errc() && ptr == end ? value : 0;
}

bool readBoolAttribute(const pugi::xml_node& node, const char* name, bool fallback)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return fallback;
    const std::string value = attribute.value();
    return value == "yes" || value == "true";
}

bool hasChildElement(const pugi::xml_node& node)
{
    return static_cast<bool>(node.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_element; }));
}

// Pushes a non-empty "apply-to" value for the time an element is parsed.
class ApplyToScope {
public:
    explicit ApplyToScope(const pugi::xml_node& node)
    {
        const pugi::xml_attribute attribute = node.attribute("apply-to");
        if (attribute && attribute.value()[0] != '\0') {
            definitionTables().applyToStack.emplace_back(attribute.value());
            m_pushed = true;
        }
    }
    ~ApplyToScope()
    {
        if (m_pushed)
            definitionTables().applyToStack.pop_back();
    }
    ApplyToScope(const ApplyToScope&) = delete;
    ApplyToScope& operator=(const ApplyToScope&) = delete;

private:
    bool m_pushed = false;
};

bool parseSet(const pugi::xml_node& node, bool fromUserFile)
{
    ApplyToScope scope(node);
    DefinitionTables& tables = definitionTables();
    SetDefinition definition;
    definition.user = fromUserFile;
    if (pugi::xml_attribute name = node.attribute("name"))
        definition.title = name.value();
    const pugi::xml_attribute deriveFrom = node.attribute("derive-from");
    if (deriveFrom) {
        definition.key = deriveFrom.value();
        if (isBuiltInProperty(definition.key)) {
            definition.property = definition.key;
            definition.kind = definition.key == "Components" ? 2 : 1;
        } else {
            definition.derivesFromSet = true;
        }
    }
    if (pugi::xml_attribute property = node.attribute("property")) {
        definition.kind = 1;
        definition.property = property.value();
    }
    if (definition.key.empty()) {
        const std::string ownApplyTo = node.attribute("apply-to").value();
        definition.key = !definition.title.empty() ? definition.title : ownApplyTo;
        if (definition.key.empty())
            return false;
    }
    if (definition.title.empty())
        definition.title = definition.key;
    const bool hide = readBoolAttribute(node, "hide", false);
    const std::string query = node.attribute("query").value();
    if (query == "and")
        definition.queryOperator = 1;
    else if (query == "or")
        definition.queryOperator = 0;
    const std::string select = node.attribute("select").value();
    if (select == "exclusive")
        definition.selectMode = 0;
    else if (select == "single")
        definition.selectMode = 1;
    else if (select == "multi")
        definition.selectMode = 2;
    definition.allowEdit = readBoolAttribute(node, "allow-edit", true);
    definition.sort = readBoolAttribute(node, "sort", false);

    if (!deriveFrom && hasChildElement(node)) {
        const int32_t set = findOrAddSet(definition.key);
        StringList texts;
        for (const pugi::xml_node& child : node.children("attribute")) {
            const pugi::xml_attribute platform = child.attribute("platform");
            if (platform && std::strcmp(platform.value(), "Windows") != 0)
                continue;
            const pugi::xml_attribute name = child.attribute("name");
            if (!name || name.value()[0] == '\0')
                continue;
            texts.push_back(name.value());
        }
        setSetMembers(set, texts);
    }
    if (!tables.applyToStack.empty()) {
        const std::string& top = tables.applyToStack.back();
        if (!hide)
            tables.applyTo[top].insert(definition.key);
        tables.reverseApplyTo[definition.key].insert(top);
    } else {
        tables.topLevelKeys.insert(definition.key);
    }
    const std::string key = definition.key;
    tables.definitions.emplace(key, std::move(definition));
    if (fromUserFile)
        tables.userKeys.insert(key);
    return true;
}

void parseSets(const pugi::xml_node& node, bool fromUserFile)
{
    ApplyToScope scope(node);
    for (const pugi::xml_node& child : node.children("set"))
        parseSet(child, fromUserFile);
}

bool parseTree(const pugi::xml_node& node)
{
    TreeDefinition tree;
    tree.name = node.attribute("name").value();
    if (tree.name.empty())
        return false;
    tree.allowEdit = readBoolAttribute(node, "allow-edit", true);
    if (!hasChildElement(node))
        return true;
    for (const pugi::xml_node& pair : node.children("pair")) {
        if (pugi::xml_attribute applyTo = pair.attribute("apply-to"))
            tree.applyTo = applyTo.value();
        if (!hasChildElement(pair))
            return false;
        for (const pugi::xml_node& part : pair.children()) {
            if (part.type() != pugi::node_element)
                continue;
            if (std::strcmp(part.name(), "first") == 0)
                tree.first = part.attribute("name").value();
            else if (std::strcmp(part.name(), "second") == 0)
                tree.second = part.attribute("name").value();
            else
                return false;
        }
    }
    definitionTables().trees.push_back(std::move(tree));
    return true;
}

std::string userFilePath()
{
    return OVN::GP::wideToUtf8(Config::userAttributeFolder()) + "/User.tlva";
}

// Writes text to path through a temporary file in the same folder, so that the file is either
// the old one or the new one, never a torn one.
bool replaceFile(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size() && ::fsync(fd) == 0 && ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

DefinitionTables& definitionTables()
{
    static DefinitionTables tables;
    return tables;
}

void initBuiltInProperties()
{
    builtInProperties() = {"Name",    "URL",     "Vendor",    "Author", "Bank",       "Color",   "Date Modified", "Rating",
                           "Comment", "Inputs",  "Outputs",   "Use Count", "Flag",    "Components", "Attributised"};
}

bool isBuiltInProperty(const std::string& name)
{
    return builtInProperties().count(name) != 0;
}

std::vector<std::string> tagLevelKeys()
{
    using namespace OVN::PM::MGR;
    std::vector<std::string> keys;
    for (const char* scheme : {kRackPresetScheme, kComponentPresetScheme}) {
        for (const char* level : {kRootLevelTags, kFirstLevelTags, kSecondLevelTags})
            keys.push_back(std::string(scheme) + level);
    }
    return keys;
}

bool loadAttributeDefinitions(const std::u16string& path, bool fromUserFile)
{
    pugi::xml_document document;
    if (!document.load_file(OVN::GP::wideToUtf8(path).c_str()))
        return false;
    const pugi::xml_node root = document.document_element();
    if (!root || std::strcmp(root.name(), kRootName) != 0)
        return false;
    const int version = toInt(root.attribute("version").value());
    if (version < kFirstVersion || version > kLastVersion || !hasChildElement(root))
        return false;
    for (const pugi::xml_node& attributes : root.children("attributes")) {
        for (const pugi::xml_node& child : attributes.children()) {
            if (child.type() != pugi::node_element)
                continue;
            if (std::strcmp(child.name(), "sets") == 0)
                parseSets(child, fromUserFile);
            else if (std::strcmp(child.name(), "set") == 0)
                parseSet(child, fromUserFile);
            else if (std::strcmp(child.name(), "tree") == 0)
                parseTree(child);
        }
    }
    return true;
}

bool Config::loadUserAttributes()
{
    const std::string path = userFilePath();
    const bool loaded = loadAttributeDefinitions(OVN::GP::utf8ToWide(path), true);
    const std::vector<std::string> keys = tagLevelKeys();
    const bool complete = OVN::PM::MGR::userFileHasLevelSets(path, keys);
    if (!(loaded && complete)) {
        for (const auto& key : keys)
            defineUserSet(key);
    }
    return loaded;
}

bool defineUserSet(const std::string& key)
{
    DefinitionTables& tables = definitionTables();
    if (tables.definitions.count(key) || tables.userKeys.count(key))
        return false;
    SetDefinition definition;
    definition.title = key;
    definition.key = key;
    definition.user = true;
    tables.definitions.emplace(key, definition);
    tables.topLevelKeys.insert(key);
    tables.userKeys.insert(key);
    writeUserFile();
    return true;
}

bool removeUserSet(const std::string& key)
{
    DefinitionTables& tables = definitionTables();
    if (!tables.userKeys.count(key))
        return false;
    tables.userKeys.erase(key);
    tables.definitions.erase(key);
    tables.topLevelKeys.erase(key);
    setSetMembers(findOrAddSet(key), StringList());
    writeUserFile();
    return true;
}

bool removeAttributeFromUserSet(const std::string& key, const std::string& text)
{
    if (!definitionTables().userKeys.count(key))
        return false;
    const int32_t set = findSet(key);
    if (set < 0)
        return false;
    bool member = false;
    for (const auto& name : getSetMembers(set))
        member = member || name == text;
    if (!member)
        return false;
    removeSetMember(set, text);
    writeUserFile();
    return true;
}

void writeUserFile()
{
    if (!Database::instance().isOpen() || Config::userAttributeFolder().empty()) {
        // Without the database the sets cannot be read: writing now would empty them.
        OVN::GP::debugPrint("OVN::DB::writeUserFile: the database is not open; User.tlva left as it is\n");
        return;
    }
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(kRootName);
    root.append_attribute("version") = "110";
    pugi::xml_node sets = root.append_child("attributes").append_child("sets");
    for (const auto& key : definitionTables().userKeys) {
        pugi::xml_node set = sets.append_child("set");
        set.append_attribute("name") = key.c_str();
        for (const auto& member : getSetMembers(findOrAddSet(key)))
            set.append_child("attribute").append_attribute("name") = member.c_str();
    }
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string path = userFilePath();
    if (!replaceFile(path, text.str()))
        OVN::GP::debugPrint("OVN::DB::writeUserFile: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
}

} // namespace OVN::DB
