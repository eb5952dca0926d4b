#include "module/ComponentsDatabaseVT.h"

#include "module/ComponentTypeRegistration.h"

namespace OVN::VLTR::DB {

void ComponentsDatabaseVT::registerComponentTypes()
{
    registerAllComponentTypes(*this);
}

} // namespace OVN::VLTR::DB
