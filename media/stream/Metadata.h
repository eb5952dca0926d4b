#pragma once
// A list of named values (tags) that every audio stream carries. Any thread may set or read
// values; each call holds the list's own mutex for its duration.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace OVN::MEDIA {

class Metadata {
public:
    // Value kinds of an entry; text is the only one the streams store.
    static constexpr int32_t kKindText = 4;

    Metadata() = default;
    virtual ~Metadata();
    Metadata(const Metadata&) = delete;
    Metadata& operator=(const Metadata&) = delete;

    // Stores a text value, replacing an entry whose key matches without regard to case.
    void setString(const std::string& key, const std::string& text);
    // The text stored under the key (case ignored); false when there is none.
    bool getString(const std::string& key, std::string& text) const;
    // Deletes every entry.
    void clear();
    size_t entryCount() const;
    // Set by every change; the owner clears it once it has looked at the values.
    bool changed() const;
    void clearChanged();

private:
    struct Entry {
        std::string key;
        int32_t kind = kKindText;
        std::string value;
    };

    static bool sameKey(const std::string& a, const std::string& b);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    bool m_changed = false;
};

} // namespace OVN::MEDIA
