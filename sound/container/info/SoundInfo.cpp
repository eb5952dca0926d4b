#include "sound/container/info/SoundInfo.h"

#include "sound/container/info/SoundInfoRecord.h"

namespace OVN::SOUND {

GP::Version containerLibraryVersion()
{
    return GP::Version(1, 7, 14);
}

uint32_t SoundInfo::deviceKindOfFlags(uint32_t flags)
{
    if (flags & 0x1)
        return 1;
    if (flags & 0x2)
        return 2;
    if (flags & 0x4)
        return 3;
    if (flags & 0x8)
        return 4;
    return 0;
}

void SoundInfo::setDeviceTypeFlags(uint32_t flags)
{
    deviceTypeFlags = flags;
    deviceKind = deviceKindOfFlags(flags);
}

void SoundInfo::setBankPath(const std::vector<std::string>& items)
{
    bankPath.clear();
    for (const std::string& item : items) {
        if (item.empty() || bankPath.size() == kMaxBankPathItems)
            break;
        bankPath.push_back(item);
    }
}

void SoundInfo::addType(const std::string& type)
{
    typeTree.try_emplace(type);
}

void SoundInfo::addSubType(const std::string& type, const std::string& subtype)
{
    typeTree[type].try_emplace(subtype);
}

void SoundInfo::addTypeValue(const std::string& type, const std::string& subtype, const std::string& text)
{
    typeTree[type][subtype].insert(text);
}

bool SoundInfo::hasSubType(const std::string& type, const std::string& subtype) const
{
    const auto found = typeTree.find(type);
    return found != typeTree.end() && found->second.count(subtype) != 0;
}

void SoundInfo::addExtraProperty(const std::string& key, const std::string& value)
{
    extraProperties.emplace(key, value);
}

void SoundInfo::writeProperties(PropertyList& list) const
{
    SoundInfoRecord record;
    record.convertFrom(*this);
    record.writeProperties(list);
}

Status SoundInfo::write(GP::Stream& stream)
{
    lastWriterVersion = containerLibraryVersion();
    if (highestWriterVersion < lastWriterVersion)
        highestWriterVersion = GP::Version::parse(lastWriterVersion.toString(3));
    SoundInfoRecord record;
    record.convertFrom(*this);
    return record.write(stream);
}

} // namespace OVN::SOUND
