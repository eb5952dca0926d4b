#pragma once
// The registry of named instance creators behind the library's entry points, filled at load,
// and the creation and naming steps the entry points run on it. Listing runs on any thread;
// creation calls are serialised by the caller (the first one installs process-wide state).

#include "tdsp/wrapper/TestableDSPFactoryEntry.h"

#include <cstdint>
#include <vector>

namespace TestableDSPFactory {

// The registry; an entry's position is its instance index. Filled once, read-only afterwards.
const std::vector<TestableDSPFactoryEntry>& factoryInstances();

// Builds a registry from the library's constant list of entries ("Maximizer").
std::vector<TestableDSPFactoryEntry> registerFactoryInstances();

// Copies the name of entry `index` into the caller's buffer of `bufferSize` bytes, padded with
// zero bytes to its end; false, and nothing written, for a bad index or a short buffer.
bool getInstanceName(const std::vector<TestableDSPFactoryEntry>& registry, std::uint32_t index,
                     std::uint32_t bufferSize, char* buffer);

// Installs the library's embedded resources when none are installed yet, reads the options
// and calls the creator of entry `index`; null for bad options, a bad index or a creator that
// cannot build the instance. The caller owns the result. Exceptions of the creator pass.
TDSP::v1::TestableDSP* createInstance(const std::vector<TestableDSPFactoryEntry>& registry, std::uint32_t index,
                                      std::int32_t numOptions, const char* const* options);

} // namespace TestableDSPFactory
