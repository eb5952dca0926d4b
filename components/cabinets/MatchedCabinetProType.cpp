#include "components/cabinets/MatchedCabinetProType.h"

#include "components/cabinets/MatchedCabinetPro.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerMatchedCabinetPro()
{
    OVN::VLTR::DB::setComponentFactory(MatchedCabinetPro::kTypeId, []() -> Component* { return new MatchedCabinetPro(); });
}

} // namespace OVN::VLTR::COMP
