#include "engine/registry/ExtraComponentsSwitch.h"

#include "platform/registry/HiddenSwitches.h"

#include <atomic>

namespace OVN::VLTR::APP {

namespace {
// -1: no override; 0 or 1: the forced answer.
std::atomic<int> g_override{-1};
} // namespace

bool isExtraComponentsSwitchOn()
{
    int forced = g_override.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced != 0;
    return OVN::GP::HiddenSwitches::isOn(OVN::GP::ExtraComponentsSwitch);
}

void setExtraComponentsSwitchOverride(std::optional<bool> on)
{
    g_override.store(on ? (*on ? 1 : 0) : -1, std::memory_order_relaxed);
}

} // namespace OVN::VLTR::APP
