#pragma once
// What the rack units ask of the real-time control database: the rack-level modulation
// database and the rack-level controller database (its host-automation database is reached
// through HostAutomationDatabase::forRoot). The control databases implement it.
// User-interface thread, except where the databases say otherwise.

#include "engine/database/DatabaseOwner.h"

#include <mutex>

namespace OVN::VLTR::DB {

class ModulationDatabase;
class MacroControlDatabase;

class RealTimeControlDatabase : public DatabaseOwner {
public:
    ~RealTimeControlDatabase() override = default;

    virtual ModulationDatabase* modulationDatabase() = 0;
    virtual MacroControlDatabase* controllerDatabase() = 0;

    // Serialises the removal of a unit's control assignments between the user-interface
    // thread and the undo buffer's worker, which removes them when it drops a deletion.
    std::recursive_mutex& controlLock() { return m_controlLock; }

private:
    std::recursive_mutex m_controlLock;
};

} // namespace OVN::VLTR::DB
