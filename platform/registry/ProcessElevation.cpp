#include "platform/registry/ProcessElevation.h"

#include "platform/registry/ServerCache.h"

#include <unistd.h>

#include <atomic>
#include <thread>

namespace OVN::GP {

namespace {
std::atomic<bool> processElevated{false};
} // namespace

bool startComAndTestElevation() {
    processElevated = ::geteuid() == 0;
    if (DETAIL::ServerCache::startThread() != std::thread::id())
        return false;
    DETAIL::ServerCache::setStartThread(std::this_thread::get_id());
    return true;
}

void stopCom() {
    if (DETAIL::ServerCache::startThread() == std::thread::id())
        return;
    DETAIL::ServerCache::revokeRegistration();
    DETAIL::ServerCache::setStartThread(std::thread::id());
}

bool isProcessElevated() {
    return processElevated;
}

} // namespace OVN::GP
