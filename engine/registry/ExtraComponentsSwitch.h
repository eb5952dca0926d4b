#pragma once
// Whether the unit types that are not released yet are registered: the hidden switch
// ExtraComponentsSwitch, read at each registration. Tests override it, since the switch set
// loads only once per process. Read on the thread that initialises the databases.

#include <optional>

namespace OVN::VLTR::APP {

bool isExtraComponentsSwitchOn();
// Replaces the hidden switch's answer (nullopt: the switch answers again). For tests.
void setExtraComponentsSwitchOverride(std::optional<bool> on);

} // namespace OVN::VLTR::APP
