#include "engine/inout/DynamicsFactory.h"

#include <atomic>

namespace OVN::VLTR::AUDIO {

namespace {
std::atomic<DynamicsFactory*> g_factory{nullptr};
}

void DynamicsFactory::install(DynamicsFactory* factory)
{
    g_factory.store(factory, std::memory_order_release);
}

DynamicsFactory* DynamicsFactory::installed()
{
    return g_factory.load(std::memory_order_acquire);
}

} // namespace OVN::VLTR::AUDIO
