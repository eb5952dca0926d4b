#include "engine/usage/DataTracking.h"

#include <atomic>

namespace OVN::VLTR::APP {

namespace {
std::atomic<bool> g_trackingEnabled{false};
}

bool isDataTrackingEnabled()
{
    return g_trackingEnabled.load(std::memory_order_acquire);
}

void setDataTrackingEnabled(bool enabled)
{
    g_trackingEnabled.store(enabled, std::memory_order_release);
}

} // namespace OVN::VLTR::APP
