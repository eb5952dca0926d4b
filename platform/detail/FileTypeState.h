#pragma once
// The process-wide state behind FileType, FileFilter and FileTypeRegistry. Internal.

#include "platform/FileFilter.h"
#include "platform/FileType.h"
#include "platform/FileTypeRegistry.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OVN::GP::detail {

struct FileTypeState {
    // Guards the two lists. The flag, the open scope and the generation change only on the
    // start-up/shut-down thread and are read there.
    std::mutex mutex;
    std::vector<std::unique_ptr<FileType>> types;
    std::vector<std::unique_ptr<FileFilter>> filters;

    std::array<FileType*, FileType::kBuiltInTypeCount> builtInTypes{};
    std::array<FileFilter*, FileFilter::kBuiltInFilterCount> builtInFilters{};
    bool initialised = false;
    // Numbers of types and filters when the open scope began; both -1 when none is open.
    int32_t openTypeCount = -1;
    int32_t openFilterCount = -1;
    // Scopes begun and not yet reverted.
    int32_t generation = 0;
    FileTypeRegistry::Scope builtInScope;

    bool scopeOpen() const { return openTypeCount != -1 || openFilterCount != -1; }
    bool canRegister() const { return initialised && scopeOpen(); }
};

FileTypeState& fileTypeState();

// The extension of a path without its dot: the part of the last path element from its last dot
// on ("." and ".." have none; ".wav" is "wav"); "" when there is none.
std::string pathExtension(const std::string& path);
bool typeHasExtension(const FileType& type, const std::string& extension);

} // namespace OVN::GP::detail
