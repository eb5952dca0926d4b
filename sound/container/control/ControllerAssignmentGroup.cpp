#include "sound/container/control/ControllerAssignmentGroup.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

namespace {
// Version, name count, min, max and both indices.
constexpr uint64_t kMinStoredEntrySize = 24;
} // namespace

ControllerAssignmentGroup& ControllerAssignmentGroup::operator=(const ControllerAssignmentGroup& other)
{
    if (this == &other)
        return *this;
    m_entries.clear();
    m_name = other.m_name;
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<ControllerAssignment>(*entry));
    return *this;
}

const ControllerAssignment* ControllerAssignmentGroup::entryAt(uint32_t position) const
{
    return position < m_entries.size() ? m_entries[position].get() : nullptr;
}

void ControllerAssignmentGroup::appendEntry(const ControllerAssignment& entry)
{
    m_entries.push_back(std::make_unique<ControllerAssignment>(entry));
}

bool ControllerAssignmentGroup::write(GP::Stream& stream) const
{
    stream.writeUInt32(1);
    stream.writeUInt32(entryCount());
    stream.writeUtf16String(m_name);
    for (const auto& entry : m_entries)
        entry->write(stream);
    return true;
}

bool ControllerAssignmentGroup::read(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return false;
    const uint32_t count = stream.readUInt32();
    m_name = stream.readUtf16String();
    if (!stream.canHold(uint64_t(count) * kMinStoredEntrySize))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<ControllerAssignment>();
        if (!entry->read(stream))
            return false;
        m_entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace OVN::SOUND
