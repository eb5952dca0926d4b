#include "platform/PluginLibrary.h"

#include "platform/KnownFolders.h"
#include "platform/ModulePath.h"

namespace OVN::GP {

std::string pluginLibraryFileName(const std::string& baseName, bool debug, int32_t selector)
{
    std::string name = baseName;
    name += selector == 2 ? "64" : "_x64";
    if (debug)
        name += 'D';
    name += ".so";
    return name;
}

std::filesystem::path pluginSearchFolder(const std::filesystem::path& moduleFile, const std::string& subFolder,
                                         int32_t kind)
{
    switch (kind) {
    case kPluginFolderModule:
        return moduleFile.parent_path();
    case kPluginFolderParent:
        return moduleFile.parent_path().parent_path();
    case kPluginFolderTools: {
        std::filesystem::path parent = moduleFile.parent_path().parent_path();
        return parent.empty() ? parent : parent / "tools";
    }
    case kPluginFolderInstalled: {
        std::filesystem::path maker = commonFilesMakerFolder();
        std::error_code error;
        if (!std::filesystem::is_directory(maker, error))
            return {};
        return maker / std::filesystem::path(fromUtf8(subFolder));
    }
    default:
        return {};
    }
}

std::filesystem::path pluginSearchFolder(const std::string& subFolder, int32_t kind)
{
    return pluginSearchFolder(modulePath(), subFolder, kind);
}

std::filesystem::path resolvePluginLibrary(const std::filesystem::path& moduleFile, const std::string& baseName,
                                           const std::string& subFolder, int32_t selector, bool debugFirst)
{
    static constexpr int32_t kOrder[] = {kPluginFolderModule, kPluginFolderParent, kPluginFolderTools,
                                         kPluginFolderInstalled};
    for (bool debug : {true, false}) {
        if (debug && !debugFirst)
            continue;
        std::filesystem::path fileName(fromUtf8(pluginLibraryFileName(baseName, debug, selector)));
        for (int32_t kind : kOrder) {
            std::filesystem::path folder = pluginSearchFolder(moduleFile, subFolder, kind);
            // No folder never means the current folder.
            if (folder.empty() || !folder.is_absolute())
                continue;
            std::filesystem::path candidate = folder / fileName;
            std::error_code error;
            if (std::filesystem::is_regular_file(candidate, error))
                return candidate;
        }
    }
    return {};
}

std::filesystem::path resolvePluginLibrary(const std::string& baseName, const std::string& subFolder,
                                           int32_t selector)
{
    return resolvePluginLibrary(modulePath(), baseName, subFolder, selector, kPreferDebugLibraries);
}

} // namespace OVN::GP
