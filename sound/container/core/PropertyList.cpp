#include "sound/container/core/PropertyList.h"

#include <fmt/format.h>

namespace OVN::SOUND {

void PropertyList::appendUInt64(const std::string& key, uint64_t value)
{
    m_pairs.emplace_back(key, fmt::format("{}", value));
}

void PropertyList::appendUInt32(const std::string& key, uint32_t value)
{
    m_pairs.emplace_back(key, fmt::format("{}", value));
}

void PropertyList::appendCText(const std::string& key, const char* value)
{
    m_pairs.emplace_back(key, value ? value : "");
}

void PropertyList::appendText(const std::string& key, const std::string& value)
{
    m_pairs.emplace_back(key, value);
}

const PropertyList::Pair* PropertyList::find(const std::string& key) const
{
    for (const Pair& pair : m_pairs)
        if (pair.first == key)
            return &pair;
    return nullptr;
}

bool PropertyList::findText(const std::string& key, std::string& value) const
{
    const Pair* pair = find(key);
    if (!pair)
        return false;
    value = pair->second;
    return true;
}

bool PropertyList::findUInt32(const std::string& key, uint32_t& value) const
{
    const Pair* pair = find(key);
    if (!pair)
        return false;
    // Decimal digits after optional white space; anything else leaves the target alone.
    const std::string& text = pair->second;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    uint64_t number = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        number = number * 10 + uint64_t(text[i] - '0');
        if (number > 0xFFFFFFFFull)
            return true;
    }
    if (digits != 0)
        value = static_cast<uint32_t>(number);
    return true;
}

} // namespace OVN::SOUND
