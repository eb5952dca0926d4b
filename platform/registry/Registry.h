#pragma once
// The process-wide store of the application's named settings: the product's key in the
// current user's hive and in the machine hive. Every subsystem reads and writes settings by
// value name through this static facade, choosing per call the user key, the machine key or
// both. Any thread: every operation holds the one recursive registry mutex, which the
// registry keys share, so all registry access in the process is serialised.
//
// Settings are stored as: texts REG_SZ (UTF-16); ints DWORD; bools DWORD 1/0 (any non-zero
// reads true); floats DWORD holding the IEEE-754 single-precision bit pattern.

#include <memory>
#include <mutex>
#include <string>

namespace OVN::GP {

class ElevatedRegistryServer;

class Registry {
public:
    Registry() = delete;

    // Reads: User the user key; Machine the machine key (64-bit view, then 32-bit view);
    // UserThenMachine the user key, then the machine keys.
    // Writes: User the user key; Machine the machine key directly; UserThenMachine the machine
    // key, through the elevated registry server when the process may not write it (an unchanged
    // value is then not written at all).
    enum Scope : unsigned { User = 0, Machine = 1, UserThenMachine = 2 };

    // Opens the keys of the product key path (e.g. "Vellatone 7"). Always true: keys that do
    // not open make later reads miss and writes fail.
    static bool initialize(const std::string& productKeyPath);
    // Flushes and drops the back end; true (also without initialize).
    static bool shutdown();

    // Reads answer whether the value was found; otherwise out receives the default. Before
    // initialize and after shutdown nothing is found.
    static bool getString(const char* name, const char* defaultValue, std::string& out, unsigned scope);
    static bool getString(const char* name, const std::string& defaultValue, std::string& out, unsigned scope);
    static bool getInt(const char* name, int defaultValue, int& out, unsigned scope);
    static bool getFloat(const char* name, float defaultValue, float& out, unsigned scope);
    static bool getBool(const char* name, bool defaultValue, bool& out, unsigned scope);

    // Writes answer whether the value is stored (or, for UserThenMachine, found unchanged).
    static bool setString(const char* name, const std::string& value, unsigned scope);
    static bool setInt(const char* name, int value, unsigned scope);
    static bool setFloat(const char* name, float value, unsigned scope);
    static bool setBool(const char* name, bool value, unsigned scope);

    // User deletes from the user key, any other scope from the machine key.
    static bool deleteValue(const char* name, unsigned scope);
    static void flush();

    // The calling thread's elevated registry server (started on first use), or null; every
    // acquire is matched by a release on the same thread.
    static std::shared_ptr<ElevatedRegistryServer> acquireServer();
    static void releaseServer(const std::shared_ptr<ElevatedRegistryServer>& server);

    static std::recursive_mutex& mutex();
};

} // namespace OVN::GP
