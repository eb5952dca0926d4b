#pragma once
// Installs the unit classes of the equaliser family in the type registry, so that units of
// their type ids are created as those classes. Call on the thread that initialises the
// databases, before they register their types.

namespace OVN::VLTR::COMP {

void registerEqComponents();

} // namespace OVN::VLTR::COMP
