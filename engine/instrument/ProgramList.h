#pragma once
// The browser's current program list as the instrument keeps it in its host state chunk: the
// program numbers of the list's presets with their names, in list order. It travels as the
// GUI-state bytes of the sound-document container. A value type; used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::VLTR::AUDIO {

class ProgramList {
public:
    struct Entry {
        int32_t programNumber = -1;
        std::string name; // the preset's "Name" property, UTF-8
        bool operator==(const Entry&) const = default;
    };

    // Stored form, little-endian: "prgl", u32 version 1, u32 entry count, then per entry the
    // i32 program number, u32 name byte count and the name's bytes.
    static constexpr uint32_t kMagic = 0x6C677270; // "prgl" read as little-endian bytes
    static constexpr uint32_t kVersion = 1;

    std::vector<Entry>& entries() { return m_entries; }
    const std::vector<Entry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    // The first entry of that program number, or null.
    const Entry* find(int32_t programNumber) const;

    // Appends the stored form to bytes.
    void write(std::vector<uint8_t>& bytes) const;
    // Replaces the entries by the stored form in bytes. False, entries left as they were,
    // when the bytes are not a program list of this version or a count or length exceeds
    // the bytes that remain.
    bool read(const std::vector<uint8_t>& bytes);

    bool operator==(const ProgramList&) const = default;

private:
    std::vector<Entry> m_entries;
};

} // namespace OVN::VLTR::AUDIO
