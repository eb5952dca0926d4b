#include "app/uia/HostKind.h"

#include <atomic>

namespace OVN::UIA {

namespace {
std::atomic<int> g_hostKind{0};
}

void setHostKind(int kind) { g_hostKind.store(kind, std::memory_order_relaxed); }

int hostKind() { return g_hostKind.load(std::memory_order_relaxed); }

std::string hostKindName() {
    switch (hostKind()) {
    case 1:
        return "Standalone";
    case 2:
        return "VST";
    case 3:
        return "VST3";
    case 5:
        return "AU";
    case 8:
        return "AAX";
    default:
        return "undefined";
    }
}

} // namespace OVN::UIA
