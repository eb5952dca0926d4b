#pragma once
// Back end of the settings registry: the store behind the static facade Registry. Called only
// by the facade, under the registry mutex.

#include <cstdint>
#include <string>

namespace OVN::GP::DETAIL {

class IRegistryImpl {
public:
    virtual ~IRegistryImpl() = default;

    // Reads answer whether the value was found; out then holds it, otherwise the default.
    virtual bool getFloat(const char* name, float defaultValue, float& out, unsigned scope) = 0;
    virtual bool getBool(const char* name, bool defaultValue, int32_t& out, unsigned scope) = 0;
    virtual bool getInt(const char* name, int defaultValue, int& out, unsigned scope) = 0;
    // Leaves out as it is when the value is missing.
    virtual bool getString(const char* name, std::string& out, unsigned scope) = 0;

    virtual bool setFloat(const char* name, float value, unsigned scope) = 0;
    virtual bool setBool(const char* name, bool value, unsigned scope) = 0;
    virtual bool setInt(const char* name, int value, unsigned scope) = 0;
    virtual bool setString(const char* name, const std::string& value, unsigned scope) = 0;

    // Has the elevated registry server name the machine key (under "Wow6432Node" when asked).
    virtual bool createMachineKey(bool wow6432Node) = 0;
    virtual bool deleteValue(const char* name, bool machineKey) = 0;
    // Deletes a sub-key with everything below it.
    virtual bool deleteKey(const char* subKeyName, bool machineKey) = 0;
    virtual bool reservedQuery() = 0;
    virtual void flush() = 0;
    virtual bool isMachineKeyReadOnly() = 0;
    virtual void setReadOnly() = 0;
};

} // namespace OVN::GP::DETAIL
