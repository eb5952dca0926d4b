#pragma once
// The settings registry's back end over the registry hives: the product's key in the per-user
// hive, and in the machine hive in its 64-bit and 32-bit views, open for the life of the
// process. Machine-wide writes the process may not make itself go through the elevated
// registry server. Used under the registry mutex.

#include "platform/registry/IRegistryImpl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vt::sys::registry {
class Key;
struct Value;
} // namespace vt::sys::registry

namespace OVN::GP {
class ElevatedRegistryServer;
}

namespace OVN::GP::DETAIL {

class ATLRegistryImpl : public IRegistryImpl {
public:
    ATLRegistryImpl();
    ~ATLRegistryImpl() override;
    ATLRegistryImpl(const ATLRegistryImpl&) = delete;
    ATLRegistryImpl& operator=(const ATLRegistryImpl&) = delete;

    // Opens (creating where allowed) the keys of the product key path: the user key
    // "Software\Orvanne\<path>", the machine keys "SOFTWARE\Orvanne\<path>". Keys that do not
    // open stay absent: reads from them miss, writes to them fail.
    void initialize(const std::string& productKeyPath);

    bool getFloat(const char* name, float defaultValue, float& out, unsigned scope) override;
    bool getBool(const char* name, bool defaultValue, int32_t& out, unsigned scope) override;
    bool getInt(const char* name, int defaultValue, int& out, unsigned scope) override;
    bool getString(const char* name, std::string& out, unsigned scope) override;
    bool setFloat(const char* name, float value, unsigned scope) override;
    bool setBool(const char* name, bool value, unsigned scope) override;
    bool setInt(const char* name, int value, unsigned scope) override;
    bool setString(const char* name, const std::string& value, unsigned scope) override;
    bool createMachineKey(bool wow6432Node) override;
    bool deleteValue(const char* name, bool machineKey) override;
    bool deleteKey(const char* subKeyName, bool machineKey) override;
    bool reservedQuery() override;
    void flush() override;
    bool isMachineKeyReadOnly() override;
    // Read-only mode: machine keys opened afterwards are opened for reading only, and
    // machine-scope writes are refused at once.
    void setReadOnly() override;

private:
    using Key = vt::sys::registry::Key;

    bool readDword(const char* name, unsigned scope, uint32_t& out);
    bool writeValue(const char* name, const vt::sys::registry::Value& value, unsigned scope);
    bool elevatedServer();
    bool deleteTree(Key& parent, const std::string& name);

    bool open = false;
    std::unique_ptr<Key> userKey;
    std::unique_ptr<Key> machineKey;
    std::unique_ptr<Key> machineKey32; // null when the 32-bit view has no such key
    bool machineKeyReadOnly = true;
    bool readOnly = false;
    std::shared_ptr<ElevatedRegistryServer> server;
    std::string productKeyPath;
};

} // namespace OVN::GP::DETAIL
