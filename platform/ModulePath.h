#pragma once
// The module that holds this code (the plug-in's shared library, or the program it is linked
// into) and the path of its file. Any thread; both are found once and kept for the process.

#include <filesystem>

namespace OVN::GP {

// The module's handle (the loader's handle, its use count raised once); null when the module
// cannot be told. Never throws.
void* moduleHandle();

// Absolute path of the module's file; empty when it cannot be told. Never throws.
const std::filesystem::path& modulePath();

} // namespace OVN::GP
