#pragma once
// One controller assignment: a host control index paired with a client control index, a
// value range and a name (or the automatic-name marker). A plain value; one thread at a time.

#include <cstdint>
#include <string>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class ControllerAssignment {
public:
    static constexpr const char* kAutomaticNameMarker = "<{[autoname]}>";

    ControllerAssignment() = default;
    ControllerAssignment(std::string name, float min, float max, uint32_t clientIndex, uint32_t hostIndex)
        : m_name(std::move(name)), m_max(max), m_min(min), m_clientIndex(clientIndex), m_hostIndex(hostIndex)
    {
    }
    ControllerAssignment(const ControllerAssignment&) = default;
    ControllerAssignment& operator=(const ControllerAssignment&) = default;

    // The stored name, or empty when it is the automatic-name marker.
    std::string name() const;
    const std::string& storedName() const { return m_name; }
    bool hasAutomaticName() const { return m_name == kAutomaticNameMarker; }
    float max() const { return m_max; }
    float min() const { return m_min; }
    uint32_t clientIndex() const { return m_clientIndex; }
    uint32_t hostIndex() const { return m_hostIndex; }

    // u32 1, name, min, max, client index, host index.
    void write(GP::Stream& stream) const;
    // False (the entry unchanged) for a version other than 1.
    bool read(GP::Stream& stream);

private:
    std::string m_name;
    float m_max = 1.0f;
    float m_min = 0.0f;
    uint32_t m_clientIndex = 0;
    uint32_t m_hostIndex = 0;
};

} // namespace OVN::SOUND
