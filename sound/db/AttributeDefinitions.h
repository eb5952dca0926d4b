#pragma once
// Attribute-definition files: XML files that define sets of attributes (the tag vocabularies)
// and trees, the user attribute file "User.tlva" with the user's own sets, and the operations
// on user sets. Files are parsed on the start-up thread; the definition tables take no lock of
// their own and the user-set operations must not run concurrently with each other (their
// database work holds the database mutex).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace OVN::DB {

struct SetDefinition {
    std::string title;
    int32_t selectMode = 1; // 0 exclusive, 1 single, 2 multi
    int32_t queryOperator = 0; // 0 or, 1 and
    bool derivesFromSet = false;
    bool allowEdit = true;
    bool sort = false;
    std::string key;
    std::string property;
    int32_t kind = 0; // 0 plain, 1 derived from a property, 2 derived from "Components"
    bool user = false;
};

struct TreeDefinition {
    std::string name;
    bool allowEdit = true;
    std::string first;
    std::string second;
    std::string applyTo;
};

// The process-wide tables filled by parsing.
struct DefinitionTables {
    std::map<std::string, SetDefinition> definitions;
    std::set<std::string> topLevelKeys;
    std::set<std::string> userKeys; // byte order
    std::map<std::string, std::set<std::string>> applyTo;
    std::map<std::string, std::set<std::string>> reverseApplyTo;
    std::vector<TreeDefinition> trees;
    std::vector<std::string> applyToStack;
};
DefinitionTables& definitionTables();

void initBuiltInProperties();
bool isBuiltInProperty(const std::string& name);

bool loadAttributeDefinitions(const std::u16string& path, bool fromUserFile);
bool defineUserSet(const std::string& key);
bool removeUserSet(const std::string& key);
bool removeAttributeFromUserSet(const std::string& key, const std::string& text);
// Replaces "User.tlva" in the user attribute folder (through a temporary file, so a failed
// write leaves the previous file whole); a failure is logged.
void writeUserFile();

// The six tag-level keys ("RP://" and "CP://" with the root, first and second level suffixes).
std::vector<std::string> tagLevelKeys();

} // namespace OVN::DB
