#pragma once
// The description of a stored sound as the rest of the system works with it: names, bank
// path, tag tree, modes, free attributes and properties, device and sound type, tempo and a
// few usage numbers. A plain value; one thread at a time.

#include "sound/container/core/Status.h"

#include "platform/Version.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class PropertyList;

class SoundInfo {
public:
    using TextSet = std::set<std::string>;
    using TextMap = std::map<std::string, std::string>;
    using TypeTree = std::map<std::string, std::map<std::string, TextSet>>;

    static constexpr size_t kMaxBankPathItems = 3;

    // Sets the flags and derives the device kind from them.
    void setDeviceTypeFlags(uint32_t flags);
    // At most three items, stopping before the first empty text.
    void setBankPath(const std::vector<std::string>& items);
    void addType(const std::string& type);
    void addSubType(const std::string& type, const std::string& subtype);
    void addTypeValue(const std::string& type, const std::string& subtype, const std::string& text);
    bool hasSubType(const std::string& type, const std::string& subtype) const;
    void clearTypes() { typeTree.clear(); }
    void addMode(const std::string& mode) { modes.insert(mode); }
    void clearModes() { modes.clear(); }
    // An existing key keeps its value.
    void addExtraProperty(const std::string& key, const std::string& value);

    // The key-value form of the stored record.
    void writeProperties(PropertyList& list) const;
    // Stamps the writer versions of this library, then writes the stored record.
    Status write(GP::Stream& stream);

    // 1 for bit 0x1, else 2 for 0x2, else 3 for 0x4, else 4 for 0x8, else 0.
    static uint32_t deviceKindOfFlags(uint32_t flags);

    std::string soundName;
    std::string author;
    std::string vendor;
    std::string comment;
    std::vector<std::string> bankPath;
    TextSet otherAttributes;
    TypeTree typeTree;
    TextSet modes;
    TextMap properties;
    TextMap extraProperties;
    uint32_t deviceTypeFlags = 0;
    int32_t soundType = 0;
    float tempo = 0.0f;
    int32_t color = 0;
    uint64_t visibility = 0;
    GP::Version lastWriterVersion;
    GP::Version highestWriterVersion;
    std::string icon;
    uint32_t majorVersion = 1;
    uint32_t minorVersion = 0;
    uint32_t deviceKind = 0;
    int32_t numInputs = -1;
    int32_t numOutputs = -1;
    uint32_t tempoTenths = 0;
    uint32_t cpuUsage = 0;
    uint32_t memUsage = 0;
    uint32_t loadTime = 0;
};

// The version of this container library, which writers stamp into what they write.
GP::Version containerLibraryVersion();

} // namespace OVN::SOUND
