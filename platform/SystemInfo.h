#pragma once
// The machine description that usage tracking reports: operating-system version and
// architecture, machine kind and computer model, processors, memory and graphics adapters. Each
// group is gathered from the kernel on first use and kept; the operating-system version, the
// OpenGL version and the adapter lists are gathered again while still zero or empty. Callers use
// it from one thread at a time (the tracking worker); the platform start fills the version.

#include "platform/Version.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OVN::GP {

class SystemInfo {
public:
    SystemInfo() = delete;

    enum Architecture : uint32_t { Ia32 = 1, X64 = 2, ArmV7 = 3, ArmV8 = 4 };
    enum MachineKind : int32_t { UnknownKind = 0, Desktop = 1, Laptop = 2, Mobile = 3 };

    // The kernel's release: major, minor and patch (as patch) of "6.1.0-13-amd64".
    static Version osVersion();
    static uint32_t architecture();
    // "ia32", "x64", "armv7", "armv8"; "unknown" for any other code.
    static const std::string& architectureName(uint32_t code);

    // Desktop, or Laptop when there is a system battery or a lid; UnknownKind when the power
    // supplies cannot be listed.
    static int32_t machineKind();
    // "Desktop", "Laptop", "Mobile"; "unknown" for any other code.
    static const std::string& machineKindName(int32_t code);
    // Vendor and product name of the computer joined by a space; "unknown" when the firmware
    // names none; empty when the power supplies cannot be listed.
    static std::string computerModel();

    static std::string processorName();
    static int32_t packageCount();
    static int32_t coreCount();
    static int32_t logicalProcessorCount();
    static int32_t maxFrequencyMhz();

    // The memory the kernel manages, in bytes; 0 when it cannot tell.
    static uint64_t installedMemory();

    // Display devices: description and dedicated video memory in bytes (0 when the driver does
    // not tell), in the same order.
    static std::vector<std::string> graphicsAdapterNames();
    static std::vector<uint64_t> graphicsAdapterMemory();

    // Always 2.0.
    static Version openGlVersion();
};

} // namespace OVN::GP
