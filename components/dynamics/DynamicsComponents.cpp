#include "components/dynamics/DynamicsComponents.h"

#include "components/dynamics/CompPedal.h"
#include "components/dynamics/NoiseGate.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerDynamicsComponents()
{
    OVN::VLTR::DB::setComponentFactory(CompPedal::kTypeId, []() -> Component* { return new CompPedal(); });
    OVN::VLTR::DB::setComponentFactory(NoiseGate::kTypeId, []() -> Component* { return new NoiseGate(); });
}

} // namespace OVN::VLTR::COMP
