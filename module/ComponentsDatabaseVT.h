#pragma once
// The components database of the plug-in: registers every unit type of the system.
// User-interface thread.

#include "engine/database/ComponentsDatabase.h"

namespace OVN::VLTR::DB {

class ComponentsDatabaseVT : public ComponentsDatabase {
public:
    void registerComponentTypes() override;
};

} // namespace OVN::VLTR::DB
