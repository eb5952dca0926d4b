#include "platform/FileFilter.h"

#include "platform/detail/FileTypeState.h"

#include <algorithm>
#include <utility>

namespace OVN::GP {

FileFilter::FileFilter(std::string singularName, std::string pluralName)
    : singularName_(std::move(singularName)), pluralName_(std::move(pluralName))
{
}

FileFilter* FileFilter::registerFilter(const char* singularName, const char* pluralName)
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (!state.canRegister())
        return nullptr;
    std::unique_ptr<FileFilter> filter(new FileFilter(singularName ? singularName : "", pluralName ? pluralName : ""));
    FileFilter* result = filter.get();
    std::lock_guard<std::mutex> guard(state.mutex);
    state.filters.push_back(std::move(filter));
    return result;
}

void FileFilter::addType(FileType* type, FileFilter* filter)
{
    detail::FileTypeState& state = detail::fileTypeState();
    std::lock_guard<std::mutex> guard(state.mutex);
    auto isFilter = [filter](const auto& held) { return held.get() == filter; };
    auto isType = [type](const auto& held) { return held.get() == type; };
    // Only registered types: anything else would be a pointer to a type already destroyed.
    if (std::any_of(state.filters.begin(), state.filters.end(), isFilter) &&
        std::any_of(state.types.begin(), state.types.end(), isType))
        filter->types_.push_back(type);
}

FileFilter* FileFilter::builtIn(int slot)
{
    if (slot < 0 || slot >= kBuiltInFilterCount)
        return nullptr;
    return detail::fileTypeState().builtInFilters[slot];
}

bool FileFilter::accepts(const std::string& path, const FileFilter* filter)
{
    if (!filter)
        return false;
    const std::string extension = detail::pathExtension(path);
    if (extension.empty())
        return false;
    return std::any_of(filter->types_.begin(), filter->types_.end(),
                       [&](const FileType* type) { return detail::typeHasExtension(*type, extension); });
}

} // namespace OVN::GP
