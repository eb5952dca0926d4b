#pragma once
// Resources packed into a module file. On this platform a module carries its resource blob in
// an ELF note of the owner "HVXRESEMBED" whose descriptor is the resource name, a zero byte and
// the blob; the note is mapped with the module, so views into it stay valid while the module
// is loaded. Called on the thread that creates instances.

#include "tdsp/util/ResourceSource.h"
#include "tdsp/util/String.h"

namespace HvxBase {

// A source over a packed blob: an index of entries (name, zero byte, 32-bit little-endian
// offset and size) ended by an empty name. Nothing when the blob is empty or its index is
// malformed (an entry running past the blob). A name that occurs twice keeps its first entry.
std::optional<ResourceSource> LoadResourceEmbedSource(std::span<const std::byte> blob);

// The source over the blob that the module mapped at `moduleBase` carries under `name`;
// nothing when the base is null, the module carries no such blob or the blob is malformed.
std::optional<ResourceSource> findModuleResourceEmbedSource(const void* moduleBase, const String& name);

// The base address at which the module that holds `address` is mapped; null when unknown.
const void* getModuleBase(const void* address);

} // namespace HvxBase
