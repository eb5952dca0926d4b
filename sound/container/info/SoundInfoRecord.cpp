#include "sound/container/info/SoundInfoRecord.h"

#include "sound/container/core/PropertyList.h"
#include "sound/container/core/StreamAccess.h"
#include "sound/container/info/AttributeCursor.h"
#include "sound/container/info/SoundInfo.h"
#include "sound/container/info/SoundInfoText.h"
#include "sound/container/info/TypeTaxonomy.h"

#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <exception>

namespace OVN::SOUND {

namespace {

const std::string kPathMarker = "\\:";
const std::string kModeMarker = "\\.";
const std::string kSpecialMarker = "\\@";
const char* const kLogChannel = "OVNS";

// Tenths of a tempo, rounded to the nearest integer with ties to even.
uint32_t tenthsOf(float tempo)
{
    const float tenths = std::nearbyint(tempo * 10.0f);
    if (!(tenths >= 0.0f))
        return 0;
    if (tenths >= 4294967295.0f)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(tenths);
}

uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Every stored text is at least its u32 count, every pair two of them.
constexpr uint64_t kMinTextSize = 4;

} // namespace

void SoundInfoRecord::reset()
{
    majorVersion = 1;
    minorVersion = 0;
    soundName.clear();
    author.clear();
    vendor.clear();
    comment.clear();
    icon.clear();
    numInputs = -1;
    numOutputs = -1;
    tempoTenths = 0;
    cpuUsage = 0;
    memUsage = 0;
    loadTime = 0;
    deviceType = 0;
    bankPath.clear();
    attributes.clear();
    attributeUserSets.clear();
    properties.clear();
}

void SoundInfoRecord::convertFrom(const SoundInfo& info)
{
    reset();
    copyFieldsFrom(info);
    encodeAttributes(info);
    encodeProperties(info);
}

void SoundInfoRecord::copyFieldsFrom(const SoundInfo& info)
{
    soundName = info.soundName;
    author = info.author;
    vendor = info.vendor;
    comment = info.comment;
    icon = info.icon;
    bankPath = info.bankPath;
    majorVersion = info.majorVersion;
    minorVersion = info.minorVersion;
    numInputs = info.numInputs;
    numOutputs = info.numOutputs;
    tempoTenths = info.tempoTenths;
    cpuUsage = info.cpuUsage;
    memUsage = info.memUsage;
    loadTime = info.loadTime;
    deviceType = info.deviceKind; // the kind number, read back as flag bits
}

void SoundInfoRecord::encodeAttributes(const SoundInfo& info)
{
    const uint32_t kind = TypeTaxonomy::firstKind(deviceType);
    const bool selected = kind != 0;
    for (const auto& [type, subtypes] : info.typeTree) {
        const bool plainType = selected && TypeTaxonomy::contains(kind, "Type", type);
        attributes.insert(plainType ? type : escapeWithPrefix(type, kPathMarker));
        for (const auto& [subtype, values] : subtypes) {
            if (plainType && TypeTaxonomy::contains(kind, "SubType", subtype))
                attributes.insert(subtype);
            else
                attributes.insert(escapeWithPrefix(type, kPathMarker) + escapeWithPrefix(subtype, kPathMarker));
            for (const std::string& value : values)
                attributes.insert(escapeWithPrefix(type, kPathMarker) + escapeWithPrefix(subtype, kPathMarker)
                                  + escapeWithPrefix(value, kPathMarker));
        }
    }
    for (const std::string& mode : info.modes) {
        const bool plain = selected && TypeTaxonomy::contains(kind, "Mode", mode);
        attributes.insert(plain ? mode : escapeWithPrefix(mode, kModeMarker));
    }
    attributes.insert(info.otherAttributes.begin(), info.otherAttributes.end());
    const std::string sampler = samplerFileTypeWord(info.soundType);
    if (!sampler.empty())
        attributes.insert(sampler);
}

void SoundInfoRecord::encodeProperties(const SoundInfo& info)
{
    for (const auto& [key, value] : info.properties)
        properties.emplace(escapeWithPrefix(key, ""), value);
    for (const auto& [key, value] : info.extraProperties)
        properties.emplace(key, value);
    properties.emplace(kSpecialMarker + "devicetypeflags", fmt::format("{:X}", info.deviceTypeFlags));
    properties.emplace(kSpecialMarker + "soundtype", fmt::format("{}", info.soundType));
    properties.emplace(kSpecialMarker + "tempo", fmt::format("{:X}", bitsOf(info.tempo)));
    properties.emplace(kSpecialMarker + "color", fmt::format("{}", info.color));
    properties.emplace(kSpecialMarker + "visib", fmt::format("{}", info.visibility));
    properties.emplace(kSpecialMarker + "verl", info.lastWriterVersion.toString(3));
    properties.emplace(kSpecialMarker + "verm", info.highestWriterVersion.toString(3));
}

void SoundInfoRecord::applyTo(SoundInfo& target) const
{
    target = SoundInfo();
    copyFieldsTo(target);
    decodeProperties(target);
    for (const std::string& text : attributes)
        if (!decodeAttribute(target, text))
            target.otherAttributes.insert(text);
}

void SoundInfoRecord::copyFieldsTo(SoundInfo& target) const
{
    target.soundName = soundName;
    target.author = author;
    target.vendor = vendor;
    target.comment = comment;
    target.icon = icon;
    target.bankPath = bankPath;
    // The sound's own version numbers go back as well, so that a read and write keeps them.
    target.majorVersion = majorVersion;
    target.minorVersion = minorVersion;
    target.numInputs = numInputs;
    target.numOutputs = numOutputs;
    target.tempoTenths = tempoTenths;
    target.cpuUsage = cpuUsage;
    target.memUsage = memUsage;
    target.loadTime = loadTime;
    target.deviceKind = deviceType;
}

void SoundInfoRecord::decodeProperties(SoundInfo& target) const
{
    target.deviceTypeFlags = deviceType;
    target.deviceKind = SoundInfo::deviceKindOfFlags(deviceType);
    target.tempo = static_cast<float>(target.tempoTenths) * 0.1f;
    target.tempoTenths = tenthsOf(target.tempo);
    target.soundType = 0;
    target.color = 0;
    for (const auto& [key, value] : properties)
        if (!decodeProperty(target, key, value))
            target.addExtraProperty(key, value);
}

bool SoundInfoRecord::decodeProperty(SoundInfo& target, const std::string& key, const std::string& value) const
{
    AttributeCursor cursor(key);
    if (!key.empty() && key[0] == '\\') {
        if (cursor.atMarker('@')) {
            cursor.skip(2);
            return decodeSpecialProperty(target, cursor, value);
        }
        if (!cursor.atMarker('\\'))
            return false;
    }
    const std::string token = cursor.readToken();
    if (!cursor.atEnd())
        return false;
    target.properties.emplace(token, value);
    return true;
}

bool SoundInfoRecord::decodeSpecialProperty(SoundInfo& target, AttributeCursor& cursor, const std::string& value) const
{
    const std::string token = cursor.readToken();
    if (!cursor.atEnd())
        return false;
    if (token == "tempo") {
        uint32_t bits = 0;
        if (parseHexText32(value, bits)) {
            const float stored = floatOf(bits);
            if (std::fabs(stored * 10.0f - static_cast<float>(target.tempoTenths)) < 0.75f)
                target.tempo = stored;
            else
                target.tempo = static_cast<float>(target.tempoTenths) * 0.1f;
            target.tempoTenths = tenthsOf(target.tempo);
        }
    } else if (token == "color") {
        parseDecimalInt32(value, target.color);
    } else if (token == "visib") {
        if (!parseDecimalUInt64(value, target.visibility))
            target.visibility = 0;
    } else if (token == "soundtype") {
        parseDecimalInt32(value, target.soundType);
    } else if (token == "devicetypeflags") {
        decodeDeviceTypeFlags(target, value);
    } else if (token == "verl") {
        target.lastWriterVersion = GP::Version::parse(value);
    } else if (token == "verm") {
        target.highestWriterVersion = GP::Version::parse(value);
    } else {
        return false;
    }
    return true;
}

void SoundInfoRecord::decodeDeviceTypeFlags(SoundInfo& target, const std::string& value) const
{
    uint32_t flags = 0;
    if (!parseHexText32(value, flags))
        return;
    const uint32_t kind = SoundInfo::deviceKindOfFlags(flags);
    // Flags that contradict the stored device kind are not taken.
    if (kind == deviceType) {
        target.deviceTypeFlags = flags;
        target.deviceKind = kind;
    }
}

bool SoundInfoRecord::decodeAttribute(SoundInfo& target, const std::string& text) const
{
    AttributeCursor cursor(text);
    if (!text.empty() && text[0] == '\\') {
        if (text.size() < 2)
            return false;
        if (cursor.atMarker('.')) {
            cursor.skip(2);
            return decodeModeAttribute(target, cursor);
        }
        if (cursor.atMarker(':')) {
            cursor.skip(2);
            return decodeAttributePath(target, cursor);
        }
        if (!cursor.atMarker('\\'))
            return false;
    }
    const std::string word = cursor.readToken();
    if (!cursor.atEnd())
        return false;
    classifyAttribute(target, word);
    return true;
}

bool SoundInfoRecord::decodeModeAttribute(SoundInfo& target, AttributeCursor& cursor) const
{
    const std::string mode = cursor.readToken();
    if (!cursor.atEnd())
        return false;
    target.modes.insert(mode);
    return true;
}

bool SoundInfoRecord::decodeAttributePath(SoundInfo& target, AttributeCursor& cursor) const
{
    const std::string type = cursor.readToken();
    if (cursor.atEnd()) {
        target.addType(type);
        return true;
    }
    if (!cursor.atMarker(':'))
        return false;
    cursor.skip(2);
    const std::string subtype = cursor.readToken();
    if (cursor.atEnd()) {
        target.addSubType(type, subtype);
        return true;
    }
    if (!cursor.atMarker(':'))
        return false;
    cursor.skip(2);
    const std::string value = cursor.readToken(); // anything after it is ignored
    // Values only join a type and subtype already read (plain words sort first).
    if (target.hasSubType(type, subtype))
        target.addTypeValue(type, subtype, value);
    return true;
}

void SoundInfoRecord::classifyAttribute(SoundInfo& target, const std::string& word) const
{
    uint32_t flags = deviceType;
    if (flags == 0 && attributes.count("SamploraMulti") != 0)
        flags = 1;
    const uint32_t kind = TypeTaxonomy::firstKind(flags);
    if (kind != 0) {
        if (TypeTaxonomy::contains(kind, "Type", word)) {
            target.addType(word);
            return;
        }
        if (TypeTaxonomy::contains(kind, "SubType", word)) {
            std::string type;
            if (TypeTaxonomy::findTypeOfSubType(flags, word, type))
                target.addSubType(type, word);
            return;
        }
        if (TypeTaxonomy::contains(kind, "Mode", word)) {
            target.modes.insert(word);
            return;
        }
    }
    int32_t soundType = 0;
    if (parseSamplerFileType(word, soundType))
        target.soundType = soundType;
}

void SoundInfoRecord::setAttributeUserSet(const std::string& attribute, const std::string& userSet)
{
    if (attribute.empty())
        return;
    attributes.insert(attribute);
    if (userSet.empty())
        attributeUserSets.erase(attribute);
    else
        attributeUserSets[attribute] = userSet;
}

void SoundInfoRecord::inferDeviceTypeFromBankPath()
{
    if (!bankPath.empty() && bankPath.front() == "Vyk" && deviceType == 0)
        deviceType = 1;
}

void SoundInfoRecord::writeProperties(PropertyList& list) const
{
    list.appendUInt32("sound-info-sound-info-version", kRecordVersion);
    list.appendUInt32("sound-info-major-version", majorVersion);
    list.appendUInt32("sound-info-minor-version", minorVersion);
    list.appendText("sound-info-sound-name", soundName);
    list.appendText("sound-info-author", author);
    list.appendText("sound-info-vendor", vendor);
    list.appendText("sound-info-comment", comment);
    list.appendText("sound-info-icon", icon);
    list.appendUInt32("sound-info-tempo", tempoTenths);
    list.appendUInt32("sound-info-cpu-usage", cpuUsage);
    list.appendUInt32("sound-info-mem-usage", memUsage);
    list.appendUInt32("sound-info-load-time", loadTime);
    list.appendText("sound-info-num-inputs", numInputs == -1 ? "" : fmt::format("{}", uint32_t(numInputs)));
    list.appendText("sound-info-num-outputs", numOutputs == -1 ? "" : fmt::format("{}", uint32_t(numOutputs)));
    size_t n = 1;
    for (const std::string& item : bankPath)
        list.appendText(fmt::format("sound-info-bank-path-1-item-{}", n++), item);
    n = 1;
    for (const std::string& attribute : attributes) {
        list.appendText(fmt::format("sound-info-attribute-{}", n), attribute);
        const auto userSet = attributeUserSets.find(attribute);
        if (userSet != attributeUserSets.end())
            list.appendText(fmt::format("sound-info-attribute-user-set-{}", n), userSet->second);
        ++n;
    }
    n = 1;
    for (const auto& [key, value] : properties) {
        list.appendText(fmt::format("sound-info-property-{}-key", n), key);
        list.appendText(fmt::format("sound-info-property-{}-value", n), value);
        ++n;
    }
}

void SoundInfoRecord::readProperties(const PropertyList& list)
{
    std::string text;
    list.findText("sound-info-sound-info-version", text); // not checked
    list.findUInt32("sound-info-major-version", majorVersion);
    list.findUInt32("sound-info-minor-version", minorVersion);
    list.findUInt32("sound-info-tempo", tempoTenths);
    list.findUInt32("sound-info-cpu-usage", cpuUsage);
    list.findUInt32("sound-info-mem-usage", memUsage);
    list.findUInt32("sound-info-load-time", loadTime);
    list.findText("sound-info-sound-name", soundName);
    list.findText("sound-info-author", author);
    list.findText("sound-info-vendor", vendor);
    list.findText("sound-info-comment", comment);
    list.findText("sound-info-icon", icon);
    for (auto [key, field] : {std::pair{"sound-info-num-inputs", &numInputs}, std::pair{"sound-info-num-outputs", &numOutputs}}) {
        if (list.findText(key, text) && !text.empty()) {
            uint32_t value = static_cast<uint32_t>(*field);
            list.findUInt32(key, value); // a text that does not parse leaves the field
            *field = static_cast<int32_t>(value);
        }
    }
    for (size_t n = 1; list.findText(fmt::format("sound-info-bank-path-1-item-{}", n), text); ++n)
        if (n <= SoundInfo::kMaxBankPathItems)
            bankPath.push_back(text);
    for (size_t n = 1; list.findText(fmt::format("sound-info-attribute-{}", n), text); ++n) {
        if (!text.empty())
            attributes.insert(text);
        std::string userSet;
        if (list.findText(fmt::format("sound-info-attribute-user-set-{}", n), userSet))
            setAttributeUserSet(text, userSet);
    }
    for (size_t n = 1;; ++n) {
        std::string key, value;
        if (!list.findText(fmt::format("sound-info-property-{}-key", n), key)
            || !list.findText(fmt::format("sound-info-property-{}-value", n), value))
            break;
        if (key.empty())
            continue;
        if (value.empty())
            properties.erase(key);
        else
            properties[key] = value;
    }
}

Status SoundInfoRecord::write(GP::Stream& stream) const
{
    stream.writeUInt32(kRecordVersion);
    stream.writeUInt32(majorVersion);
    stream.writeUInt32(minorVersion);
    for (const std::string* text : {&soundName, &author, &vendor, &comment, &icon})
        stream.writeUtf16String(*text);
    stream.writeUInt32(static_cast<uint32_t>(numInputs));
    stream.writeUInt32(static_cast<uint32_t>(numOutputs));
    stream.writeUInt32(tempoTenths);
    stream.writeUInt32(cpuUsage);
    stream.writeUInt32(memUsage);
    stream.writeUInt32(loadTime);
    stream.writeUInt32(deviceType);
    stream.writeUInt32(1); // one bank path
    stream.writeUInt32(static_cast<uint32_t>(bankPath.size()));
    for (const std::string& item : bankPath)
        stream.writeUtf16String(item);
    stream.writeUInt32(static_cast<uint32_t>(attributes.size()));
    for (const std::string& attribute : attributes)
        stream.writeUtf16String(attribute);
    stream.writeUInt32(static_cast<uint32_t>(attributeUserSets.size()));
    for (const auto& [attribute, userSet] : attributeUserSets) {
        stream.writeUtf16String(attribute);
        stream.writeUtf16String(userSet);
    }
    stream.writeUInt32(static_cast<uint32_t>(properties.size()));
    for (const auto& [key, value] : properties) {
        stream.writeUtf16String(key);
        stream.writeUtf16String(value);
    }
    return Status::kSuccess;
}

Status SoundInfoRecord::read(GP::Stream& stream)
{
    if (stream.readUInt32() != kRecordVersion)
        return Status::kBadVersion;
    try {
        return readFields(stream);
    } catch (const std::exception& e) {
        if (GP::DebugLog::isEnabled(kLogChannel))
            GP::DebugLog::write(kLogChannel, fmt::format("exception in SoundInfo::read ({})", e.what()).c_str());
        return Status::kException;
    }
}

Status SoundInfoRecord::readFields(GP::Stream& stream)
{
    // A count that the remaining bytes cannot hold, or bytes that ran out, end the read like a
    // stream failure: the partial record is not used.
    auto countFits = [&](uint32_t count, uint64_t perEntry) { return stream.canHold(uint64_t(count) * perEntry); };
    majorVersion = stream.readUInt32();
    minorVersion = stream.readUInt32();
    for (std::string* text : {&soundName, &author, &vendor, &comment, &icon})
        *text = stream.readUtf16String();
    numInputs = static_cast<int32_t>(stream.readUInt32());
    numOutputs = static_cast<int32_t>(stream.readUInt32());
    tempoTenths = stream.readUInt32();
    cpuUsage = stream.readUInt32();
    memUsage = stream.readUInt32();
    loadTime = stream.readUInt32();
    deviceType = stream.readUInt32();

    const uint32_t pathCount = stream.readUInt32();
    if (!countFits(pathCount, kMinTextSize))
        return Status::kException;
    for (uint32_t path = 0; path < pathCount && streamGood(stream); ++path) {
        const uint32_t items = stream.readUInt32();
        if (!countFits(items, kMinTextSize))
            return Status::kException;
        for (uint32_t i = 0; i < items && streamGood(stream); ++i) {
            std::string item = stream.readUtf16String();
            if (path == 0 && bankPath.size() < SoundInfo::kMaxBankPathItems)
                bankPath.push_back(std::move(item));
        }
    }
    inferDeviceTypeFromBankPath();

    const uint32_t attributeCount = stream.readUInt32();
    if (!countFits(attributeCount, kMinTextSize))
        return Status::kException;
    for (uint32_t i = 0; i < attributeCount && streamGood(stream); ++i) {
        std::string attribute = stream.readUtf16String();
        if (!attribute.empty())
            attributes.insert(std::move(attribute));
    }
    const uint32_t userSetCount = stream.readUInt32();
    if (!countFits(userSetCount, 2 * kMinTextSize))
        return Status::kException;
    for (uint32_t i = 0; i < userSetCount && streamGood(stream); ++i) {
        const std::string attribute = stream.readUtf16String();
        const std::string userSet = stream.readUtf16String();
        setAttributeUserSet(attribute, userSet);
    }
    const uint32_t propertyCount = stream.readUInt32();
    if (!countFits(propertyCount, 2 * kMinTextSize))
        return Status::kException;
    for (uint32_t i = 0; i < propertyCount && streamGood(stream); ++i) {
        const std::string key = stream.readUtf16String();
        const std::string value = stream.readUtf16String();
        if (key.empty())
            continue;
        if (value.empty())
            properties.erase(key);
        else
            properties[key] = value;
    }
    return streamGood(stream) ? Status::kSuccess : Status::kException;
}

} // namespace OVN::SOUND
