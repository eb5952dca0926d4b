#include "engine/control/HostAutomationDatabase.h"

#include <atomic>

namespace OVN::VLTR::DB {

namespace {
std::atomic<HostAutomationDatabase::RootLookup> g_rootLookup{nullptr};
}

HostAutomationDatabase* HostAutomationDatabase::forRoot(Database* root)
{
    const RootLookup lookup = g_rootLookup.load(std::memory_order_acquire);
    if (root == nullptr || lookup == nullptr)
        return nullptr;
    return lookup(root);
}

void HostAutomationDatabase::setRootLookup(RootLookup lookup)
{
    g_rootLookup.store(lookup, std::memory_order_release);
}

} // namespace OVN::VLTR::DB
