#include "platform/registry/Registry.h"

#include "platform/registry/ATLRegistryImpl.h"
#include "platform/registry/ServerCache.h"

namespace OVN::GP {

namespace {

std::unique_ptr<DETAIL::IRegistryImpl>& backEnd() {
    static std::unique_ptr<DETAIL::IRegistryImpl> impl;
    return impl;
}

} // namespace

std::recursive_mutex& Registry::mutex() {
    static std::recursive_mutex m;
    return m;
}

bool Registry::initialize(const std::string& productKeyPath) {
    std::lock_guard lock(mutex());
    auto impl = std::make_unique<DETAIL::ATLRegistryImpl>();
    impl->initialize(productKeyPath);
    backEnd() = std::move(impl);
    return true;
}

bool Registry::shutdown() {
    std::lock_guard lock(mutex());
    if (!backEnd())
        return true;
    backEnd()->flush();
    backEnd().reset();
    return true;
}

bool Registry::getString(const char* name, const char* defaultValue, std::string& out, unsigned scope) {
    std::lock_guard lock(mutex());
    if (backEnd() && backEnd()->getString(name, out, scope))
        return true;
    out = defaultValue ? defaultValue : "";
    return false;
}

bool Registry::getString(const char* name, const std::string& defaultValue, std::string& out, unsigned scope) {
    std::lock_guard lock(mutex());
    if (backEnd() && backEnd()->getString(name, out, scope))
        return true;
    if (&out != &defaultValue)
        out = defaultValue;
    return false;
}

bool Registry::getInt(const char* name, int defaultValue, int& out, unsigned scope) {
    std::lock_guard lock(mutex());
    if (!backEnd()) {
        out = defaultValue;
        return false;
    }
    return backEnd()->getInt(name, defaultValue, out, scope);
}

bool Registry::getFloat(const char* name, float defaultValue, float& out, unsigned scope) {
    std::lock_guard lock(mutex());
    if (!backEnd()) {
        out = defaultValue;
        return false;
    }
    return backEnd()->getFloat(name, defaultValue, out, scope);
}

bool Registry::getBool(const char* name, bool defaultValue, bool& out, unsigned scope) {
    std::lock_guard lock(mutex());
    int32_t number = defaultValue ? 1 : 0;
    const bool found = backEnd() && backEnd()->getBool(name, defaultValue, number, scope);
    out = found ? number != 0 : defaultValue;
    return found;
}

// With UserThenMachine and a machine key the process may not write, an unchanged value is not
// written: that keeps an unchanged setting from starting the elevated registry server.
bool Registry::setString(const char* name, const std::string& value, unsigned scope) {
    std::lock_guard lock(mutex());
    if (!backEnd())
        return false;
    if (scope == UserThenMachine && backEnd()->isMachineKeyReadOnly()) {
        std::string current;
        if (getString(name, "", current, Machine) && current == value)
            return true;
    }
    return backEnd()->setString(name, value, scope);
}

bool Registry::setInt(const char* name, int value, unsigned scope) {
    std::lock_guard lock(mutex());
    if (!backEnd())
        return false;
    if (scope == UserThenMachine && backEnd()->isMachineKeyReadOnly()) {
        int current = 0;
        if (getInt(name, 0, current, Machine) && current == value)
            return true;
    }
    return backEnd()->setInt(name, value, scope);
}

bool Registry::setFloat(const char* name, float value, unsigned scope) {
    std::lock_guard lock(mutex());
    if (!backEnd())
        return false;
    if (scope == UserThenMachine && backEnd()->isMachineKeyReadOnly()) {
        float current = 0.0f;
        if (getFloat(name, 0.0f, current, Machine) && current == value)
            return true;
    }
    return backEnd()->setFloat(name, value, scope);
}

bool Registry::setBool(const char* name, bool value, unsigned scope) {
    std::lock_guard lock(mutex());
    if (!backEnd())
        return false;
    if (scope == UserThenMachine && backEnd()->isMachineKeyReadOnly()) {
        bool current = false;
        if (getBool(name, false, current, Machine) && current == value)
            return true;
    }
    return backEnd()->setBool(name, value, scope);
}

bool Registry::deleteValue(const char* name, unsigned scope) {
    std::lock_guard lock(mutex());
    return backEnd() && backEnd()->deleteValue(name, scope != User);
}

void Registry::flush() {
    std::lock_guard lock(mutex());
    if (backEnd())
        backEnd()->flush();
}

std::shared_ptr<ElevatedRegistryServer> Registry::acquireServer() {
    return DETAIL::ServerCache::acquire();
}

void Registry::releaseServer(const std::shared_ptr<ElevatedRegistryServer>& server) {
    DETAIL::ServerCache::release(server);
}

} // namespace OVN::GP
