#pragma once
// One key of the current user's or the machine's registry hive, in a chosen view, or the same
// path in the user key and both machine views at once for merged reading (user first); reads,
// writes and lists its values. Machine keys may be reached through the elevated registry
// server instead. Open, value reads, writes and listing hold the registry mutex; a key object
// is used by one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt::sys::registry {
class Key;
}

namespace OVN::GP {

class ElevatedRegistryServer;

class RegistryKey {
public:
    // Open flags.
    enum : unsigned {
        Read = 0x001,         // with MergedRead: merged reading
        Write = 0x002,        // read and write
        Create = 0x004,       // create the key when it is missing
        CurrentUser = 0x008,  // the user hive (wins over LocalMachine)
        LocalMachine = 0x010, // the machine hive
        ThroughServer = 0x020, // machine keys through the elevated registry server (not when elevated)
        View32 = 0x040,       // the machine hive's 32-bit view
        MergedRead = 0x080,   // with Read: user key, machine key 64-bit and 32-bit view
        NoUserKey = 0x100,    // with Read | MergedRead: leave the user key out
    };

    // One value of enumerateValues.
    struct ValueInfo {
        std::string name;
        int kind = 0;     // 1 integer (DWORD, QWORD), 2 text (SZ, EXPAND_SZ, MULTI_SZ)
        int location = 0; // 0 user key, 1 machine key 64-bit view, 2 machine key 32-bit view
    };

    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens path (below the hive, e.g. "Software\Orvanne\Vellatone 7"); closes first. Every
    // failure leaves the object closed.
    bool open(const std::string& path, unsigned flags);
    void close();
    bool isOpen() const;
    // Whether the key opens with these flags (less Create).
    static bool exists(const std::string& path, unsigned flags);

    // Appends the key's integer and text values; true when values is not empty afterwards.
    bool enumerateValues(std::vector<ValueInfo>& values);

    // Reads: texts of type SZ, EXPAND_SZ or MULTI_SZ (up to the first NUL), integers of type
    // DWORD; anything else or missing is false with out unchanged.
    bool getString(const std::string& name, std::string& out);
    bool getString(const char* name, std::string& out);
    bool getInt(const std::string& name, int& out);
    bool getInt(const char* name, int& out);
    bool getBool(const std::string& name, bool& out);

    // Writes (single key only): texts as SZ, integers and bools (1/0) as DWORD.
    bool setString(const std::string& name, const std::string& text);
    bool setString(const char* name, const std::string& text);
    bool setInt(const std::string& name, int32_t value);
    bool setInt(const char* name, int32_t value);
    bool setBool(const std::string& name, bool value);
    bool setBool(const char* name, bool value);

private:
    using Key = vt::sys::registry::Key;

    bool connect();
    void disconnect();
    bool readText(const char* name, std::string& out);
    bool readInt(const char* name, int& out);
    bool writeText(const char* name, const std::string& text);
    bool writeInt(const char* name, int32_t value);

    std::string path;
    std::string parentPath;
    std::string leafName;
    Key* handle = nullptr; // single key: ownKey; merged: the first merged key that opened
    bool userHive = true;
    std::shared_ptr<ElevatedRegistryServer> server; // only during one operation
    unsigned flags = 0;
    int view = 3; // 0 user, 1 machine 64-bit, 2 machine 32-bit, 3 closed or merged
    bool useServer = false;
    bool openedThroughServer = false;
    std::unique_ptr<Key> ownKey;
    std::array<std::unique_ptr<Key>, 3> mergedKeys;
};

} // namespace OVN::GP
