#include "platform/registry/ElevatedRegistryServer.h"

#include <mutex>
#include <utility>

namespace OVN::GP {

namespace {

std::mutex factoryMutex;
ElevatedRegistryServerFactory& factorySlot() {
    static ElevatedRegistryServerFactory factory;
    return factory;
}

} // namespace

void setElevatedRegistryServerFactory(ElevatedRegistryServerFactory factory) {
    std::lock_guard lock(factoryMutex);
    factorySlot() = std::move(factory);
}

std::shared_ptr<ElevatedRegistryServer> createElevatedRegistryServer() {
    ElevatedRegistryServerFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = factorySlot();
    }
    return factory ? factory() : nullptr;
}

} // namespace OVN::GP
