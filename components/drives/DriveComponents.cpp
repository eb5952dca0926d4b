#include "components/drives/DriveComponents.h"

#include "components/drives/Zuduzara.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerDriveComponents()
{
    OVN::VLTR::DB::setComponentFactory(Zuduzara::kTypeId, []() -> Component* { return new Zuduzara(); });
}

} // namespace OVN::VLTR::COMP
