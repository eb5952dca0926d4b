#include "components/filters/FilterComponents.h"

#include "components/filters/Wah.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerFilterComponents()
{
    OVN::VLTR::DB::setComponentFactory(Wah::kTypeId, []() -> Component* { return new Wah(); });
}

} // namespace OVN::VLTR::COMP
