#pragma once
// The stored form of a sound description: the same texts and numbers as SoundInfo, with all
// classification flattened into attribute texts and all other values into property texts;
// written and read in a binary form and a key-value form. A plain value; one thread at a time.

#include "sound/container/core/Status.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class AttributeCursor;
class PropertyList;
class SoundInfo;

class SoundInfoRecord {
public:
    static constexpr uint32_t kRecordVersion = 2;

    SoundInfoRecord() { reset(); }

    void reset();
    // The conversion to the stored form: reset, then the four steps below.
    void convertFrom(const SoundInfo& info);
    void copyFieldsFrom(const SoundInfo& info);
    void encodeAttributes(const SoundInfo& info);
    void encodeProperties(const SoundInfo& info);

    // The conversion back: the target is replaced by a default SoundInfo, then filled.
    void applyTo(SoundInfo& target) const;
    void copyFieldsTo(SoundInfo& target) const;
    void decodeProperties(SoundInfo& target) const;
    bool decodeAttribute(SoundInfo& target, const std::string& text) const;

    void setAttributeUserSet(const std::string& attribute, const std::string& userSet);
    void inferDeviceTypeFromBankPath();

    void writeProperties(PropertyList& list) const;
    void readProperties(const PropertyList& list);
    Status write(GP::Stream& stream) const;
    // Status 6 for a record version other than 2; status 2 when the bytes run out, a count
    // does not fit them, or the stream or a conversion throws.
    Status read(GP::Stream& stream);

    uint32_t majorVersion = 1;
    uint32_t minorVersion = 0;
    std::string soundName;
    std::string author;
    std::string vendor;
    std::string comment;
    std::string icon;
    int32_t numInputs = -1;
    int32_t numOutputs = -1;
    uint32_t tempoTenths = 0;
    uint32_t cpuUsage = 0;
    uint32_t memUsage = 0;
    uint32_t loadTime = 0;
    uint32_t deviceType = 0;
    std::vector<std::string> bankPath;
    std::set<std::string> attributes;
    std::map<std::string, std::string> attributeUserSets;
    std::map<std::string, std::string> properties;

private:
    Status readFields(GP::Stream& stream);
    bool decodeProperty(SoundInfo& target, const std::string& key, const std::string& value) const;
    bool decodeSpecialProperty(SoundInfo& target, AttributeCursor& cursor, const std::string& value) const;
    void decodeDeviceTypeFlags(SoundInfo& target, const std::string& value) const;
    bool decodeModeAttribute(SoundInfo& target, AttributeCursor& cursor) const;
    bool decodeAttributePath(SoundInfo& target, AttributeCursor& cursor) const;
    void classifyAttribute(SoundInfo& target, const std::string& word) const;
};

} // namespace OVN::SOUND
