#include "aax/ApplicationRequests.h"

namespace OVN::AB {

namespace {
ApplicationRequests* g_installed = nullptr;
}

ApplicationRequests* ApplicationRequests::installed() { return g_installed; }

void ApplicationRequests::install(ApplicationRequests* requests) { g_installed = requests; }

void ApplicationRequests::remove(ApplicationRequests* requests) {
    if (g_installed == requests)
        g_installed = nullptr;
}

} // namespace OVN::AB
