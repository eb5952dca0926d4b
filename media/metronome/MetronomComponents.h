#pragma once
// Installs the metronome's factory in the unit type table. Call once at start-up, before the
// databases are initialised (user-interface thread).

namespace OVN::VLTR::COMP {

void registerMetronomComponents();

} // namespace OVN::VLTR::COMP
