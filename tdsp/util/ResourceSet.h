#pragma once
// The process-wide set of resource sources that the library's code looks resources up in. It is
// created on first use and lives until unload; installing happens on the thread that creates
// instances (callers serialise creation), lookups must not overlap an installation.

#include "tdsp/util/ResourceSource.h"

#include <vector>

namespace HvxBase {

class ResourceSet {
public:
    ResourceSet() = default;
    ResourceSet(const ResourceSet&) = delete;
    ResourceSet& operator=(const ResourceSet&) = delete;

    // Replaces the source list by the further source (when given) followed by the embedded
    // source, and marks the set as installed.
    void install(ResourceSource embedded, std::optional<ResourceSource> further = std::nullopt);
    bool isInstalled() const { return m_installed; }

    // The bytes of the first source that knows the name; nothing when none does.
    std::optional<std::span<const std::byte>> find(std::string_view name) const;

private:
    std::vector<ResourceSource> m_sources;
    bool m_installed = false;
};

// The process-wide set, made on first use (safe against concurrent first use).
ResourceSet& getResourceSet();

} // namespace HvxBase
