#include "module/ComponentTypeRegistration.h"

#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::DB {

void registerAllComponentTypes(ComponentsDatabase& database)
{
    // Folders that own unit classes install their factories here, before the table is
    // registered; types without one get placeholder units.
    registerComponentTypeTable(database);
}

} // namespace OVN::VLTR::DB
