#pragma once
// Installs the registry factories of the rack's input/output unit (type 100) and audio input
// unit (type 2000). Called by the module's start-up before the databases are initialised.

namespace OVN::VLTR::COMP {

void registerInOutUnitTypes();

} // namespace OVN::VLTR::COMP
