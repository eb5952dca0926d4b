#include "platform/FileTypeRegistry.h"

#include "platform/detail/FileTypeState.h"

#include <algorithm>

namespace OVN::GP {

namespace detail {

FileTypeState& fileTypeState()
{
    static FileTypeState state;
    return state;
}

std::string pathExtension(const std::string& path)
{
    const size_t nameStart = path.rfind('/');
    const std::string name = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
    if (name == "." || name == "..")
        return {};
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool typeHasExtension(const FileType& type, const std::string& extension)
{
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    for (const std::string& candidate : type.extensions()) {
        if (candidate.size() == extension.size() &&
            std::equal(candidate.begin(), candidate.end(), extension.begin(),
                       [&](char a, char b) { return upper(a) == upper(b); }))
            return true;
    }
    return false;
}

} // namespace detail

FileTypeRegistry::Scope FileTypeRegistry::beginScope()
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (state.scopeOpen())
        return {};
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.openTypeCount = static_cast<int32_t>(state.types.size());
        state.openFilterCount = static_cast<int32_t>(state.filters.size());
    }
    const Scope scope{state.generation, state.openTypeCount, state.openFilterCount};
    ++state.generation;
    return scope;
}

void FileTypeRegistry::keepScope(const Scope& scope)
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (scope.generation >= 0 && scope.typeCount == state.openTypeCount && scope.filterCount == state.openFilterCount &&
        state.generation == scope.generation + 1) {
        state.openTypeCount = -1;
        state.openFilterCount = -1;
    }
}

void FileTypeRegistry::revertScope(Scope& scope)
{
    detail::FileTypeState& state = detail::fileTypeState();
    if (scope.generation < 0 || state.scopeOpen() || state.generation <= 0 || state.generation != scope.generation + 1 ||
        scope.typeCount < 0 || scope.filterCount < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        if (state.filters.size() > size_t(scope.filterCount))
            state.filters.resize(scope.filterCount);
        if (state.types.size() > size_t(scope.typeCount)) {
            // Filters of earlier scopes may hold types of this one: they lose them rather than
            // keep pointers to destroyed types.
            auto removed = [&](const FileType* type) {
                for (size_t i = scope.typeCount; i < state.types.size(); ++i) {
                    if (state.types[i].get() == type)
                        return true;
                }
                return false;
            };
            for (const auto& filter : state.filters)
                std::erase_if(filter->types_, removed);
            state.types.resize(scope.typeCount);
        }
    }
    --state.generation;
    scope = Scope{};
}

} // namespace OVN::GP
