#pragma once
// A modulation output of a rack unit as its audio binding keeps it: its name, its short id
// (by which stored connections find it) and the unit it belongs to. The unit's audio binding
// owns the source as a member; the modulation databases only point to it. Set up on the
// user-interface thread.

#include <string>

namespace OVN::VLTR::COMP {

class Component;

class ModulationSource {
public:
    ModulationSource() = default;
    ModulationSource(const ModulationSource&) = delete;
    ModulationSource& operator=(const ModulationSource&) = delete;
    virtual ~ModulationSource() = default;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& shortId() const { return m_shortId; }
    void setShortId(std::string shortId) { m_shortId = std::move(shortId); }
    Component* unit() const { return m_unit; }
    void setUnit(Component* unit) { m_unit = unit; }

private:
    std::string m_name;
    std::string m_shortId;
    Component* m_unit = nullptr;
};

} // namespace OVN::VLTR::COMP
