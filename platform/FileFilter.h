#pragma once
// A named group of file types: what open and save dialogs offer and what drop targets test paths
// against. Held in the process-wide file-type registry; registration runs on the module start-up
// and shut-down thread, queries on any thread while nothing is being registered or removed.

#include <string>
#include <vector>

namespace OVN::GP {

class FileType;

class FileFilter {
public:
    enum BuiltInSlot : int {
        kAllFilesSlot = 0,
        kAudioFilesSlot = 1,
        kSampleFilesSlot = 2,
        kBitmapFilesSlot = 3,
        kMidiSequencesSlot = 4,
        kBuiltInFilterCount = 5,
    };

    FileFilter(const FileFilter&) = delete;
    FileFilter& operator=(const FileFilter&) = delete;

    const std::string& singularName() const { return singularName_; }
    const std::string& pluralName() const { return pluralName_; }
    // In the order they were added; a type may stand in several filters.
    const std::vector<FileType*>& types() const { return types_; }

    // A new empty filter; null unless the registry is started and a scope is open.
    static FileFilter* registerFilter(const char* singularName, const char* pluralName);
    // Appends the type; nothing happens unless both are registered.
    static void addType(FileType* type, FileFilter* filter);
    // The built-in filter of a slot 0-4; null for another slot or outside start-up/shut-down.
    static FileFilter* builtIn(int slot);
    // Whether any extension of any of the filter's types matches the path's extension.
    static bool accepts(const std::string& path, const FileFilter* filter);

private:
    friend class FileType;
    friend class FileTypeRegistry;
    FileFilter(std::string singularName, std::string pluralName);

    std::string singularName_;
    std::string pluralName_;
    std::vector<FileType*> types_;
};

} // namespace OVN::GP
