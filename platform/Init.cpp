#include "platform/Init.h"

#include <atomic>
#include <cstring>

namespace OVN::GP {

namespace {

constexpr uint32_t kNoApplicationCode = 0x3F3F3F3F;
constexpr size_t kApplicationNameBytes = 256;

std::atomic<uint32_t> g_applicationCode{kNoApplicationCode};
char g_applicationName[kApplicationNameBytes] = "Orvanne";

} // namespace

uint32_t applicationCode() { return g_applicationCode; }

const char* applicationName() { return g_applicationName; }

} // namespace OVN::GP
