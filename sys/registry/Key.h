#pragma once
// An open key of a registry hive: open or create keys by path, read, write, list and delete
// values and sub-keys. Every call works on the hive file as it is on disk at that moment, so
// what another process wrote is seen at once, and every change is on disk (and durable) when
// the call returns. A key object is used by one thread at a time; separate objects may be used
// from any threads and processes at once.
//
// Paths name keys below the hive's root with "\" between names ("Software\Orvanne\App"); one
// trailing "\" is ignored, the empty path is the root. Key names are 1 to 255 UTF-16 code
// units without "\"; value names up to 16383 (the empty name is the key's default value).
// Names are UTF-8 and compare without regard to ASCII letter case, keeping the case they
// were created with.

#include "sys/registry/RegistryTypes.h"
#include "sys/registry/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vt::sys::registry {

class Key {
public:
    Key() = default;

    // Opens an existing key. Read-write access to a hive this process may not change is
    // AccessDenied, as is any change through a key opened for reading.
    static Status open(Hive hive, View view, std::string_view path, Access access, Key& key);
    // Opens a key for reading and writing, creating it and any missing keys above it;
    // createdNew (when given) tells whether the key was made.
    static Status create(Hive hive, View view, std::string_view path, Key& key, bool* createdNew = nullptr);

    // A key below this one, in its hive and view.
    Status openSubKey(std::string_view subPath, Access access, Key& key) const;
    Status createSubKey(std::string_view subPath, Key& key, bool* createdNew = nullptr) const;

    bool isOpen() const { return open_; }
    void close();

    Hive hive() const { return hive_; }
    View view() const { return view_; }
    const std::string& path() const { return path_; }
    bool canWrite() const { return canWrite_; }

    Status queryValue(std::string_view name, Value& value) const;
    Status setValue(std::string_view name, const Value& value);
    Status deleteValue(std::string_view name);

    // Entries by index from 0 (values in the order they were made, sub-keys likewise);
    // NoMoreItems past the last.
    Status enumValue(uint32_t index, std::string& name, ValueType* type = nullptr) const;
    Status enumSubKey(uint32_t index, std::string& name) const;

    // Deletes a sub-key (a path below this key) that has no sub-keys of its own; one that has
    // is AccessDenied.
    Status deleteSubKey(std::string_view subPath);

    // Every change is written through when it is made; this only checks the key is open.
    Status flush() const;

private:
    bool open_ = false;
    bool canWrite_ = false;
    Hive hive_ = Hive::CurrentUser;
    View view_ = View::Bits64;
    std::string hiveFile_;
    std::string path_;
    std::vector<std::string> names_;
};

} // namespace vt::sys::registry
