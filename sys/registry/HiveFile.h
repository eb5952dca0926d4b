#pragma once
// Inside the registry stand-in: one hive file. Reads parse the whole file (a rename replaces it
// atomically, so no lock is needed); a change takes an exclusive flock on the lock file beside
// the hive, reads the hive again under the lock (so nothing another process wrote meanwhile is
// lost), applies the change and replaces the file atomically (temporary file in the same
// folder, fsync, rename, fsync of the folder). A hive that does not parse is never written.
// Any thread; the lock also orders threads of one process (each change opens its own lock).

#include "sys/registry/RegistryTypes.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string>

namespace vt::sys::registry::detail {

using Document = nlohmann::ordered_json;

// Largest hive file read, so that a wrong or hostile file cannot exhaust memory.
inline constexpr uint64_t maxHiveBytes = 64ull << 20;

class HiveFile {
public:
    // The hive file of a hive and view, where the environment puts it now.
    HiveFile(Hive hive, View view);
    HiveFile(Hive hive, std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    Hive hive() const { return hive_; }

    // Whether this process may change the hive.
    bool writable() const;

    // The hive's tree; a missing file is an empty hive.
    Status read(Document& document) const;

    // change(document, changed) edits the freshly read tree; the file is written only when it
    // answers Success and sets changed.
    using Change = std::function<Status(Document& document, bool& changed)>;
    Status update(const Change& change) const;

private:
    Hive hive_;
    std::filesystem::path path_;
};

// An empty hive document.
Document emptyHive();

// The root key node of a (validated) document.
Document& rootNode(Document& document);
const Document& rootNode(const Document& document);

// Sets or clears this thread's error details.
void setLastError(std::string text);
void clearLastError();

} // namespace vt::sys::registry::detail

#include "sys/registry/Value.h"

namespace vt::sys::registry::detail {

// A value's JSON form (see Value.h). decodeValue names the fault in problem; encodeValue
// refuses a text that is not valid UTF-16, a DWORD above 32 bits and a value of no type.
bool decodeValue(const Document& json, Value& value, std::string& problem);
Status encodeValue(const Value& value, Document& json);

} // namespace vt::sys::registry::detail
