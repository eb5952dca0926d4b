#include "module/DatabaseFactoryVT.h"

#include "module/ComponentsDatabaseVT.h"

namespace OVN::VLTR::DB {

std::unique_ptr<ComponentsDatabase> DatabaseFactoryVT::newComponentsDatabaseVT()
{
    return std::make_unique<ComponentsDatabaseVT>();
}

void DatabaseFactoryVT::startComponentsDatabase(ComponentsDatabase& components) { components.start(); }

void DatabaseFactoryVT::shutdownComponentsDatabase(ComponentsDatabase& components) { components.shutdown(); }

} // namespace OVN::VLTR::DB
