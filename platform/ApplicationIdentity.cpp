#include "platform/ApplicationIdentity.h"

#include <atomic>
#include <cstring>

namespace OVN::GP {

namespace {

constexpr size_t kApplicationNameBytes = 256;

std::atomic<uint32_t> g_applicationCode{0x3F3F3F3F};
char g_applicationName[kApplicationNameBytes] = "Orvanne";

} // namespace

uint32_t applicationCode() { return g_applicationCode; }

const char* applicationName() { return g_applicationName; }

void setApplicationIdentity(uint32_t code, const char* name)
{
    g_applicationCode = code;
    if (name) {
        std::strncpy(g_applicationName, name, kApplicationNameBytes);
        g_applicationName[kApplicationNameBytes - 1] = '\0';
    }
}

} // namespace OVN::GP
