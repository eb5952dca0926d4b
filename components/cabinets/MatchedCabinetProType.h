#pragma once
// Installs the matched cabinet pro's unit class in the type registry, so that units of type
// 156000 are created as that class. Call on the thread that initialises the databases,
// before they register their types.

namespace OVN::VLTR::COMP {

void registerMatchedCabinetPro();

} // namespace OVN::VLTR::COMP
