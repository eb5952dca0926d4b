#include "components/cabinets/CabinetComponents.h"

#include "components/cabinets/ControlRoom.h"
#include "components/cabinets/ControlRoomCabinetSet.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerCabinetComponents()
{
    // The control room selects among these sets; they are listed before any unit exists.
    OVN::DSP::registerCabinetModelLists();
    OVN::VLTR::DB::setComponentFactory(ControlRoom::kTypeId, []() -> Component* { return new ControlRoom(); });
}

} // namespace OVN::VLTR::COMP
