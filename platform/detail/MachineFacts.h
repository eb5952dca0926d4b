#pragma once
// Readers of the machine description from the kernel's views under a root folder ("/" normally,
// a fixture in tests). Each reads afresh; SystemInfo keeps the results. Internal; any thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace OVN::GP::detail {

// 0 when the power supplies cannot be listed (no /sys/class/power_supply); 2 (laptop) when a
// system battery or a lid is there; otherwise 1 (desktop).
int32_t readMachineKind(const std::filesystem::path& root);

struct ProcessorTopology {
    int32_t packages = 0;
    int32_t cores = 0;
    int32_t logicalProcessors = 0;
};
// From /sys/devices/system/cpu/cpuN/topology: a package per distinct physical_package_id, a core
// per distinct (package, die, core_id), a logical processor per CPU with a topology. All 0
// when the folder cannot be read.
ProcessorTopology readProcessorTopology(const std::filesystem::path& root);

// The first CPU's highest frequency (cpufreq) in MHz; 0 when unknown.
int32_t readMaxFrequencyMhz(const std::filesystem::path& root);

// The "model name" of the first processor in /proc/cpuinfo; "" when none.
std::string readCpuInfoModelName(const std::filesystem::path& root);

struct GraphicsAdapter {
    std::string description; // "DRIVER [vendor:device]"
    int64_t dedicatedMemory = 0;
};
// The display devices in /sys/class/drm (cardN, not their connectors), in card order.
std::vector<GraphicsAdapter> readGraphicsAdapters(const std::filesystem::path& root);

// "6.18.44-generic" gives 6, 18, 44; missing numbers are 0.
void parseKernelRelease(const std::string& release, int32_t& major, int32_t& minor, int32_t& patch);

// A small kernel text file, trailing white space removed; false when it cannot be read.
bool readKernelText(const std::filesystem::path& path, std::string& text);

} // namespace OVN::GP::detail
