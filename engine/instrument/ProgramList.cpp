#include "engine/instrument/ProgramList.h"

namespace OVN::VLTR::AUDIO {

namespace {

void putU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(value >> shift));
}

// Reads from a byte range that never reads past its end.
class Cursor {
public:
    explicit Cursor(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t remaining() const { return m_bytes.size() - m_position; }
    bool u32(uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(m_bytes[m_position + size_t(i)]) << (8 * i);
        m_position += 4;
        return true;
    }
    bool text(uint32_t length, std::string& out)
    {
        if (remaining() < length)
            return false;
        out.assign(reinterpret_cast<const char*>(m_bytes.data() + m_position), length);
        m_position += length;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

// An entry takes at least its number and its name length.
constexpr size_t kSmallestEntry = 8;

} // namespace

const ProgramList::Entry* ProgramList::find(int32_t programNumber) const
{
    for (const Entry& entry : m_entries)
        if (entry.programNumber == programNumber)
            return &entry;
    return nullptr;
}

void ProgramList::write(std::vector<uint8_t>& bytes) const
{
    putU32(bytes, kMagic);
    putU32(bytes, kVersion);
    putU32(bytes, uint32_t(m_entries.size()));
    for (const Entry& entry : m_entries) {
        putU32(bytes, uint32_t(entry.programNumber));
        putU32(bytes, uint32_t(entry.name.size()));
        bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
    }
}

bool ProgramList::read(const std::vector<uint8_t>& bytes)
{
    Cursor cursor(bytes);
    uint32_t magic = 0, version = 0, count = 0;
    if (!cursor.u32(magic) || magic != kMagic || !cursor.u32(version) || version != kVersion || !cursor.u32(count))
        return false;
    if (count > cursor.remaining() / kSmallestEntry)
        return false;
    std::vector<Entry> entries(count);
    for (Entry& entry : entries) {
        uint32_t number = 0, length = 0;
        if (!cursor.u32(number) || !cursor.u32(length) || !cursor.text(length, entry.name))
            return false;
        entry.programNumber = int32_t(number);
    }
    m_entries = std::move(entries);
    return true;
}

} // namespace OVN::VLTR::AUDIO
