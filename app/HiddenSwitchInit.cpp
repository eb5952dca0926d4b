#include "app/HiddenSwitchInit.h"

#include "platform/registry/HiddenSwitches.h"

#include <string>
#include <vector>

namespace OVN::VLTR::APP {

void initHiddenSwitches() {
    const std::vector<std::string> names(OVN::GP::hiddenSwitchValueNames.begin(), OVN::GP::hiddenSwitchValueNames.end());
    OVN::GP::HiddenSwitches::load("Vellatone 7", names);
}

} // namespace OVN::VLTR::APP
