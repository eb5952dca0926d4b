#pragma once
// What the rack units ask of the real-time control database: the rack-level modulation
// database and the rack-level controller database (its host-automation database is reached
// through HostAutomationDatabase::forRoot). The control databases implement it.
// User-interface thread, except where the databases say otherwise.

#include "engine/database/DatabaseOwner.h"

namespace OVN::VLTR::DB {

class ModulationDatabase;
class MacroControlDatabase;

class RealTimeControlDatabase : public DatabaseOwner {
public:
    ~RealTimeControlDatabase() override = default;

    virtual ModulationDatabase* modulationDatabase() = 0;
    virtual MacroControlDatabase* controllerDatabase() = 0;
};

} // namespace OVN::VLTR::DB
