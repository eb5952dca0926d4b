#pragma once
// A named group of controller assignments that it owns, with its stream form. Deep copies;
// one thread at a time.

#include "sound/container/control/ControllerAssignment.h"

#include <memory>
#include <string>
#include <vector>

namespace OVN::SOUND {

class ControllerAssignmentGroup {
public:
    ControllerAssignmentGroup() = default;
    explicit ControllerAssignmentGroup(std::string name) : m_name(std::move(name)) {}
    ControllerAssignmentGroup(const ControllerAssignmentGroup& other) { *this = other; }
    ControllerAssignmentGroup& operator=(const ControllerAssignmentGroup& other);

    const std::string& name() const { return m_name; }
    uint32_t entryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // The entry at the position, or nothing.
    const ControllerAssignment* entryAt(uint32_t position) const;
    void appendEntry(const ControllerAssignment& entry);

    // u32 1, u32 entry count, the name, then the entries; always true.
    bool write(GP::Stream& stream) const;
    // Appends the stored entries; false at a version other than 1 or a count that the
    // remaining bytes cannot hold (entries read before a failure stay).
    bool read(GP::Stream& stream);

private:
    std::string m_name;
    std::vector<std::unique_ptr<ControllerAssignment>> m_entries;
};

} // namespace OVN::SOUND
