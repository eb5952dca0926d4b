#include "tdsp/util/ResourceSet.h"

namespace HvxBase {

void ResourceSet::install(ResourceSource embedded, std::optional<ResourceSource> further)
{
    std::vector<ResourceSource> sources;
    if (further)
        sources.push_back(std::move(*further));
    sources.push_back(std::move(embedded));
    m_sources = std::move(sources);
    m_installed = true;
}

std::optional<std::span<const std::byte>> ResourceSet::find(std::string_view name) const
{
    for (const ResourceSource& source : m_sources) {
        if (!source)
            continue;
        if (auto found = source(name))
            return found;
    }
    return std::nullopt;
}

ResourceSet& getResourceSet()
{
    static ResourceSet set;
    return set;
}

} // namespace HvxBase
