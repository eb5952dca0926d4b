#pragma once
// Notions shared by the registry stand-in: hives, views, value types, access and the error
// codes every operation answers with. Plain types; any thread.

#include <cstdint>
#include <string>

namespace vt::sys::registry {

// The per-user hive lives in "$XDG_CONFIG_HOME/Orvanne/registry.json" (without XDG_CONFIG_HOME,
// "$HOME/.config/Orvanne/registry.json"); the machine hive in "/etc/xdg/Orvanne/registry.json"
// and its 32-bit view, a tree of its own, in "/etc/xdg/Orvanne/registry-32bit.json".
// Environment variables move the folders (tests use them):
//   VT_REGISTRY_USER_ROOT          folder of the per-user hive
//   VT_REGISTRY_MACHINE_ROOT       folder of the machine hive and its 32-bit view
//   VT_REGISTRY_MACHINE_READONLY   "1": treat the machine hive as read-only whatever the file
//                                  permissions say (lets a test run as root act as a user)
enum class Hive { CurrentUser, LocalMachine };

// The per-user hive has one tree for both views.
enum class View { Bits64, Bits32 };

// Numbered as the registry numbers them.
enum class ValueType : uint32_t {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
    Qword = 11,
};

enum class Access : uint32_t {
    Read = 1,
    ReadWrite = 3,
};

// Error codes numbered like the registry's.
enum class Status : int32_t {
    Success = 0,
    NotFound = 2,            // key or value missing
    AccessDenied = 5,        // hive not writable, key opened for reading, key with sub-keys
    InvalidHandle = 6,       // key object not open
    InvalidParameter = 87,   // malformed name or path, text that is not valid Unicode
    NoMoreItems = 259,       // enumeration index past the end
    CorruptHive = 1009,      // hive file unreadable as a hive; it is left as it is
    CantRead = 1012,         // hive file could not be read
    CantWrite = 1013,        // hive file could not be written (nothing was changed)
    KeyDeleted = 1018,       // the open key was deleted meanwhile
};

// Longest key name (one path component) and value name, in UTF-16 code units; deepest tree.
inline constexpr size_t maxKeyNameLength = 255;
inline constexpr size_t maxValueNameLength = 16383;
inline constexpr size_t maxKeyDepth = 512;

// Short text of a code ("the registry hive is corrupt").
const char* statusText(Status status);

// Details of this thread's last failed operation (which file, what was wrong with it);
// cleared at the start of every operation.
const std::string& lastErrorText();

} // namespace vt::sys::registry
