#pragma once
// The parts of the plug-in's root databases that the module builds: the components database
// with every unit type of the system, started when a root database is initialised and shut
// down with it. Installed once when the module is loaded. User-interface thread.

#include "engine/database/DatabaseServices.h"

namespace OVN::VLTR::DB {

class DatabaseFactoryVT : public DatabaseFactory {
public:
    std::unique_ptr<ComponentsDatabase> newComponentsDatabaseVT() override;
    void startComponentsDatabase(ComponentsDatabase& components) override;
    void shutdownComponentsDatabase(ComponentsDatabase& components) override;
};

} // namespace OVN::VLTR::DB
