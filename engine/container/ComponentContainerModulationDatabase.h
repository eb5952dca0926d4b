#pragma once
// The modulation database a container unit embeds: it serves the container's children, so
// that modulation among them stays inside the container. It keeps the sources its children
// register and writes the container's "modulationdb" element. Registration runs on the
// user-interface thread; the reset of a source's targets also on the audio thread, which only
// tries the lock.

#include "engine/control/ModulationDatabase.h"
#include "engine/database/DatabaseOwner.h"

#include <mutex>
#include <set>

namespace OVN::VLTR::COMP {

class ComponentContainer;

class ComponentContainerModulationDatabase : public OVN::VLTR::DB::ModulationDatabase,
                                             public OVN::VLTR::DB::DatabaseOwner {
public:
    explicit ComponentContainerModulationDatabase(ComponentContainer* container) : m_container(container) {}
    ~ComponentContainerModulationDatabase() override = default;

    void registerSource(ModulationSource* source) override;
    void unregisterSource(ModulationSource* source) override;
    // The database holds no connections of its own yet, so there is nothing to reset; it
    // never waits for the lock.
    void resetTargetsOfSource(ModulationSource* source) override;

    // "modulationdb" with its version, counts and inner version.
    void writeXml(OVN::XML::Node parent) override;

    ComponentContainer* container() const { return m_container; }
    bool hasSource(ModulationSource* source) const;
    size_t sourceCount() const;

    static constexpr int kVersion = 2;
    static constexpr int kInnerVersion = 4;

private:
    ComponentContainer* m_container;
    mutable std::recursive_mutex m_matrixLock;
    std::set<ModulationSource*> m_sources;
};

} // namespace OVN::VLTR::COMP
