#pragma once
// The controller assignments of a preset: an ordered sequence of groups that the table owns,
// with its stream form. Deep copies; one thread at a time.

#include "sound/container/control/ControllerAssignmentGroup.h"

#include <deque>
#include <memory>

namespace OVN::SOUND {

class ControllerAssignmentTable {
public:
    ControllerAssignmentTable() = default;
    ControllerAssignmentTable(const ControllerAssignmentTable& other) { *this = other; }
    ControllerAssignmentTable& operator=(const ControllerAssignmentTable& other);

    void clear();
    uint32_t groupCount() const { return static_cast<uint32_t>(m_groups.size()); }
    // The group at the position, or nothing.
    const ControllerAssignmentGroup* groupAt(uint32_t position) const;
    void appendGroup(const ControllerAssignmentGroup& group);

    // u32 1, u32 group count, then the groups; always true.
    bool write(GP::Stream& stream) const;
    // Appends the stored groups; false at a version other than 1, a failed group (which is
    // dropped; earlier groups stay) or a count that the remaining bytes cannot hold.
    bool read(GP::Stream& stream);

private:
    std::deque<std::unique_ptr<ControllerAssignmentGroup>> m_groups;
};

} // namespace OVN::SOUND
