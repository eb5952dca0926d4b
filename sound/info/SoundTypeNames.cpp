#include "sound/info/SoundTypeNames.h"

namespace OVN::PM::MGR {

const std::set<std::string>& soundTypeNames()
{
    static const std::set<std::string> names = {
        "Sound", "Performance", ".MID", "Component", "Instrument", "Effect",
        "MIDI", "VST", "AudioUnit", "Internal", "Built-In",
    };
    return names;
}

} // namespace OVN::PM::MGR
