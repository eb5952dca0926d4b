#pragma once
// The type names that sound information uses for the kinds of sound ("Sound", "Effect", ...).
// A process-wide constant set, made on first use; any thread.

#include <set>
#include <string>

namespace OVN::PM::MGR {

// "Sound", "Performance", ".MID", "Component", "Instrument", "Effect", "MIDI", "VST",
// "AudioUnit", "Internal" and "Built-In".
const std::set<std::string>& soundTypeNames();

} // namespace OVN::PM::MGR
