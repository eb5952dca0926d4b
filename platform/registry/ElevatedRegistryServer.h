#pragma once
// The elevated registry server: an out-of-process helper that writes machine-wide settings for
// a process that may not write the machine hive itself. No such helper exists on this system:
// until a factory is installed, creating the server fails, so machine-wide writes that need it
// fail cleanly (a false result). The factory is process-wide; install it before the registry
// is used. Calls to a server are made under the registry mutex.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace OVN::GP {

// Result of a server operation; only serverOk counts as success.
using ServerResult = int32_t;
inline constexpr ServerResult serverOk = 0;
inline constexpr ServerResult serverFailed = static_cast<ServerResult>(0x80004005u);

class ElevatedRegistryServer {
public:
    virtual ~ElevatedRegistryServer() = default;

    // The machine-hive key the server works in: setBaseKey names the parent path, setSubKey
    // the key below it.
    virtual ServerResult setBaseKey(const std::u16string& keyPath) = 0;
    virtual ServerResult setSubKey(const std::u16string& keyName) = 0;
    virtual ServerResult setStringValue(const std::u16string& valueName, const std::u16string& text) = 0;
    virtual ServerResult setDwordValue(const std::u16string& valueName, uint32_t value) = 0;
    virtual ServerResult getStringValue(const std::u16string& valueName, std::u16string& text) = 0;
    virtual ServerResult getDwordValue(const std::u16string& valueName, uint32_t& value) = 0;
};

using ElevatedRegistryServerFactory = std::function<std::shared_ptr<ElevatedRegistryServer>()>;

// Installs (or, with an empty function, removes) the way to start the server.
void setElevatedRegistryServerFactory(ElevatedRegistryServerFactory factory);

// Starts a server; null when none can be started (always, without a factory).
std::shared_ptr<ElevatedRegistryServer> createElevatedRegistryServer();

} // namespace OVN::GP
