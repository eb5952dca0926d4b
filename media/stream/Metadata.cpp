#include "media/stream/Metadata.h"

#include <algorithm>
#include <cctype>

namespace OVN::MEDIA {

Metadata::~Metadata()
{
    clear();
}

bool Metadata::sameKey(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void Metadata::setString(const std::string& key, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) { return sameKey(entry.key, key); });
    m_entries.push_back(Entry{key, kKindText, text});
    m_changed = true;
}

bool Metadata::getString(const std::string& key, std::string& text) const
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& entry) { return sameKey(entry.key, key); });
    if (found == m_entries.end() || found->kind != kKindText)
        return false;
    text = found->value;
    return true;
}

void Metadata::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

size_t Metadata::entryCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

bool Metadata::changed() const
{
    std::lock_guard lock(m_mutex);
    return m_changed;
}

void Metadata::clearChanged()
{
    std::lock_guard lock(m_mutex);
    m_changed = false;
}

} // namespace OVN::MEDIA
