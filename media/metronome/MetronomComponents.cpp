#include "media/metronome/MetronomComponents.h"

#include "engine/registry/ComponentTypes.h"
#include "media/metronome/Metronom.h"

namespace OVN::VLTR::COMP {

void registerMetronomComponents()
{
    OVN::VLTR::DB::setComponentFactory(Metronom::kTypeId, []() -> Component* { return new Metronom(); });
}

} // namespace OVN::VLTR::COMP
