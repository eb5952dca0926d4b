#pragma once
// Finding the file of a library that the plug-in loads at run time: next to the module's own
// file, above it, in "tools" above it, or in the maker's folder of the shared install files.
// Free functions without state; any thread.

#include <cstdint>
#include <filesystem>
#include <string>

namespace OVN::GP {

// Search folder kinds, in the order they are tried: 1, 2, 3, 0.
enum PluginFolderKind : int32_t {
    kPluginFolderInstalled = 0, // commonFilesMakerFolder() / sub-folder, when that maker folder exists
    kPluginFolderModule = 1,    // the folder of the module's file
    kPluginFolderParent = 2,    // its parent
    kPluginFolderTools = 3,     // the parent's "tools"
};

// Whether the search tries the debug-named files first: only in a development build.
#ifdef NDEBUG
inline constexpr bool kPreferDebugLibraries = false;
#else
inline constexpr bool kPreferDebugLibraries = true;
#endif

// base + ("64" for selector 2, "_x64" for any other) + ("D" when debug) + ".so".
std::string pluginLibraryFileName(const std::string& baseName, bool debug, int32_t selector);

// One search folder; empty when the kind gives none.
std::filesystem::path pluginSearchFolder(const std::string& subFolder, int32_t kind);
std::filesystem::path pluginSearchFolder(const std::filesystem::path& moduleFile, const std::string& subFolder,
                                         int32_t kind);

// The first candidate that is a regular file (or a link to one): for each file name (debug
// first, in a development build), the folders of kinds 1, 2, 3, 0. Empty when none is.
// Throws the known-folder error when the shared install folder cannot be told.
std::filesystem::path resolvePluginLibrary(const std::string& baseName, const std::string& subFolder,
                                           int32_t selector);
std::filesystem::path resolvePluginLibrary(const std::filesystem::path& moduleFile, const std::string& baseName,
                                           const std::string& subFolder, int32_t selector, bool debugFirst);
// The same search under its other name.
inline std::filesystem::path resolvePluginLibraryFile(const std::string& baseName, const std::string& subFolder,
                                                      int32_t selector)
{
    return resolvePluginLibrary(baseName, subFolder, selector);
}

} // namespace OVN::GP
