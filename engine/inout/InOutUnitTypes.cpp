#include "engine/inout/InOutUnitTypes.h"

#include "engine/inout/AudioInComponent.h"
#include "engine/inout/InOutProcessorComp.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerInOutUnitTypes()
{
    OVN::VLTR::DB::setComponentFactory(InOutProcessorComp::kTypeId, []() -> Component* { return new InOutProcessorComp; });
    OVN::VLTR::DB::setComponentFactory(AudioInComponent::kTypeId, []() -> Component* { return new AudioInComponent; });
}

} // namespace OVN::VLTR::COMP
