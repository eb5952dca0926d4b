#include "components/eq/EqComponents.h"

#include "components/eq/EQ_Graphic.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerEqComponents()
{
    OVN::VLTR::DB::setComponentFactory(EQ_Graphic::kTypeId, []() -> Component* { return new EQ_Graphic(); });
}

} // namespace OVN::VLTR::COMP
