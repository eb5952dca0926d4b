#include "platform/registry/ServerCache.h"

#include <map>
#include <mutex>

namespace OVN::GP::DETAIL {

namespace {

struct Entry {
    std::shared_ptr<ElevatedRegistryServer> server;
    int count = 0;
};

struct State {
    std::mutex mutex;
    std::shared_ptr<ElevatedRegistryServer> registered; // the server every thread is handed
    std::thread::id creator;                            // thread that started it
    std::thread::id startThread;
    std::map<std::thread::id, Entry> entries;
};

State& state() {
    static State s;
    return s;
}

} // namespace

std::shared_ptr<ElevatedRegistryServer> ServerCache::acquire() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto self = std::this_thread::get_id();
    if (auto it = s.entries.find(self); it != s.entries.end()) {
        ++it->second.count;
        return it->second.server;
    }
    if (!s.registered) {
        auto server = createElevatedRegistryServer();
        if (!server)
            return nullptr;
        s.registered = std::move(server);
        s.creator = self;
    }
    s.entries[self] = Entry{s.registered, 1};
    return s.registered;
}

void ServerCache::release(const std::shared_ptr<ElevatedRegistryServer>& server) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const auto self = std::this_thread::get_id();
    auto it = s.entries.find(self);
    if (it == s.entries.end() || it->second.server != server)
        return;
    if (it->second.count > 1) {
        --it->second.count;
        return;
    }
    s.entries.erase(it);
    if (self == s.creator && self != s.startThread) {
        s.registered.reset();
        s.creator = {};
    }
}

void ServerCache::setStartThread(std::thread::id thread) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.startThread = thread;
}

std::thread::id ServerCache::startThread() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.startThread;
}

void ServerCache::revokeRegistration() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.registered.reset();
    s.creator = {};
}

} // namespace OVN::GP::DETAIL
