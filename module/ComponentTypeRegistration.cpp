#include "module/ComponentTypeRegistration.h"

#include "components/dynamics/DynamicsEffects.h"
#include "engine/inout/InOutUnitTypes.h"
#include "components/amps/AmpComponents.h"
#include "components/cabinets/CabinetComponents.h"
#include "components/cabinets/MatchedCabinetProType.h"
#include "components/drives/DriveComponents.h"
#include "components/filters/FilterComponents.h"
#include "components/delays/DelayComponents.h"
#include "components/dynamics/DynamicsComponents.h"
#include "components/eq/EqComponents.h"
#include "engine/registry/ComponentTypes.h"
#include "media/metronome/MetronomComponents.h"

namespace OVN::VLTR::DB {

void registerAllComponentTypes(ComponentsDatabase& database)
{
    // Folders that own unit classes install their factories here, before the table is
    // registered; types without one get placeholder units.
    OVN::DSP::DynamicsEffects::install();
    OVN::VLTR::COMP::registerInOutUnitTypes();
    OVN::VLTR::COMP::registerAmpComponents();
    OVN::VLTR::COMP::registerCabinetComponents();
    OVN::VLTR::COMP::registerMatchedCabinetPro();
    OVN::VLTR::COMP::registerDriveComponents();
    OVN::VLTR::COMP::registerFilterComponents();
    OVN::VLTR::COMP::registerDelayComponents();
    OVN::VLTR::COMP::registerDynamicsComponents();
    OVN::VLTR::COMP::registerEqComponents();
    OVN::VLTR::COMP::registerMetronomComponents();
    registerComponentTypeTable(database);
}

} // namespace OVN::VLTR::DB
