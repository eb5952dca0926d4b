#include "components/delays/DelayComponents.h"

#include "components/delays/DualDelay.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerDelayComponents()
{
    OVN::VLTR::DB::setComponentFactory(DualDelay::kTypeId, []() -> Component* { return new DualDelay(); });
}

} // namespace OVN::VLTR::COMP
