#pragma once
// Where the platform library reads the kernel's views of the machine (/proc, /sys, /dev): "/",
// or the folder that the environment variable VT_SYSTEM_ROOT names (an absolute path), which
// tests point at a fixture. Read on every call. Internal; any thread.

#include <filesystem>

namespace OVN::GP::detail {

inline constexpr const char* kSystemRootVariable = "VT_SYSTEM_ROOT";

std::filesystem::path systemRoot();

// The path under the system root: systemPath("sys/block") is "/sys/block" normally.
std::filesystem::path systemPath(const char* relative);

} // namespace OVN::GP::detail
