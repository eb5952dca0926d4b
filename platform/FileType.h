#pragma once
// A kind of file known by its names, its file-name extensions and its four-character type codes,
// held in the process-wide file-type registry. Registration and removal run on the module
// start-up and shut-down thread; the queries read without a lock and may run on any thread
// while nothing is being registered or removed.

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {

class FileFilter;

// Four-character code of a kind that has no code of its own ("????").
inline constexpr int32_t kNoTypeCode = 0x3F3F3F3F;

class FileType {
public:
    // Built-in slots that callers take by index.
    enum BuiltInSlot : int {
        kUnknownSlot = 0,
        kDirectorySlot = 1,
        kVolumeSlot = 2,
        kWavSlot = 3,
        kAiffSlot = 4,
        kMidiSlot = 6,
        kBuiltInTypeCount = 16,
    };

    FileType(const FileType&) = delete;
    FileType& operator=(const FileType&) = delete;

    const std::string& singularName() const { return singularName_; }
    const std::string& pluralName() const { return pluralName_; }
    // Without the dot, ASCII only; the first is the preferred one.
    const std::vector<std::string>& extensions() const { return extensions_; }
    const std::vector<int32_t>& typeCodes() const { return typeCodes_; }

    // Platform start-up: registers the built-in types and filters once (a second call does
    // nothing); always true.
    static bool registerBuiltInTypes();
    // Platform shut-down: reverts the built-in scope, then removes every type and filter.
    static void unregisterAll();

    // A new type with its own filter of the same names, one extension and one code (a null
    // code adds none). Null unless the registry is started and a scope is open.
    static FileType* registerType(const char* singularName, const char* pluralName, const char* extension,
                                  const int32_t* typeCode);
    static FileType* registerType(const std::string& singularName, const std::string& pluralName,
                                  const char* extension, const int32_t* typeCode);

    // Appends an all-ASCII extension (an empty one too); anything else is dropped. Nothing
    // happens for a type that is not registered.
    static void addExtension(const char* extension, FileType* type);
    static void addTypeCode(const int32_t* typeCode, FileType* type);

    // The built-in type of a slot 0-15; null for another slot or outside start-up/shut-down.
    static FileType* builtIn(int slot);
    // The filter registered together with the type; null for a null type.
    static FileFilter* filter(const FileType* type);
    // Whether the path's extension (from the last dot of its file name; a name that is only
    // ".wav" has the extension "wav") is one of the type's, ignoring ASCII letter case.
    static bool accepts(const std::string& path, const FileType* type);
    // The first extension of the type (of the built-in "Unknown" type for null); "" when none.
    static std::string defaultExtension(const FileType* type);

private:
    friend class FileFilter;
    FileType(std::string singularName, std::string pluralName, FileFilter* ownFilter);

    std::string singularName_;
    std::string pluralName_;
    FileFilter* ownFilter_;
    std::vector<std::string> extensions_;
    std::vector<int32_t> typeCodes_;
};

} // namespace OVN::GP
