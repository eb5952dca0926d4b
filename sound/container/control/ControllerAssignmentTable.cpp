#include "sound/container/control/ControllerAssignmentTable.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

namespace {
// Version, entry count and name count.
constexpr uint64_t kMinStoredGroupSize = 12;
} // namespace

ControllerAssignmentTable& ControllerAssignmentTable::operator=(const ControllerAssignmentTable& other)
{
    if (this == &other)
        return *this;
    clear();
    for (const auto& group : other.m_groups)
        m_groups.push_back(std::make_unique<ControllerAssignmentGroup>(*group));
    return *this;
}

void ControllerAssignmentTable::clear()
{
    std::deque<std::unique_ptr<ControllerAssignmentGroup>>().swap(m_groups);
}

const ControllerAssignmentGroup* ControllerAssignmentTable::groupAt(uint32_t position) const
{
    return position < m_groups.size() ? m_groups[position].get() : nullptr;
}

void ControllerAssignmentTable::appendGroup(const ControllerAssignmentGroup& group)
{
    m_groups.push_back(std::make_unique<ControllerAssignmentGroup>(group));
}

bool ControllerAssignmentTable::write(GP::Stream& stream) const
{
    stream.writeUInt32(1);
    stream.writeUInt32(groupCount());
    for (const auto& group : m_groups)
        group->write(stream);
    return true;
}

bool ControllerAssignmentTable::read(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return false;
    const uint32_t count = stream.readUInt32();
    if (!stream.canHold(uint64_t(count) * kMinStoredGroupSize))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        auto group = std::make_unique<ControllerAssignmentGroup>();
        if (!group->read(stream))
            return false;
        m_groups.push_back(std::move(group));
    }
    return true;
}

} // namespace OVN::SOUND
