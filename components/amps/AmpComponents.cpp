#include "components/amps/AmpComponents.h"

#include "components/amps/ChimeCombo.h"
#include "engine/registry/ComponentTypes.h"

namespace OVN::VLTR::COMP {

void registerAmpComponents()
{
    OVN::VLTR::DB::setComponentFactory(ChimeCombo::kTypeId, []() -> Component* { return new ChimeCombo(); });
}

} // namespace OVN::VLTR::COMP
