#include "platform/SystemInfo.h"

#include "platform/WmiQuery.h"
#include "platform/detail/MachineFacts.h"
#include "platform/detail/OperatingSystemStep.h"
#include "platform/detail/SystemRoot.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstring>

namespace OVN::GP {

namespace {

// The architecture this library was built for.
constexpr uint32_t kBuildArchitecture =
#if defined(__x86_64__)
    SystemInfo::X64;
#elif defined(__i386__)
    SystemInfo::Ia32;
#elif defined(__aarch64__)
    SystemInfo::ArmV8;
#elif defined(__arm__)
    SystemInfo::ArmV7;
#else
    0;
#endif

// The machine description. Plain values: one thread at a time uses it.
struct Description {
    Version os;
    uint32_t architecture = 0;

    bool machineDone = false;
    int32_t machineKind = 0;
    std::string computerModel;

    bool processorsDone = false;
    detail::ProcessorTopology topology;
    std::string processorName;
    int32_t maxFrequencyMhz = 0;

    bool memoryDone = false;
    uint64_t installedMemory = 0;

    std::vector<std::string> adapterNames;
    std::vector<uint64_t> adapterMemory;

    Version openGl;
};

Description& description()
{
    static Description instance;
    return instance;
}

bool isAllZero(const Version& version) { return version.major == 0 && version.minor == 0 && version.patch == 0; }

// Reads the kernel release into the description when it is still all zero.
void fillOsVersion()
{
    Description& d = description();
    if (!isAllZero(d.os))
        return;
    d.os = Version();
    struct utsname names;
    if (::uname(&names) != 0)
        return;
    detail::parseKernelRelease(names.release, d.os.major, d.os.minor, d.os.patch);
    d.architecture = kBuildArchitecture;
}

void gatherMachine()
{
    Description& d = description();
    if (d.machineDone)
        return;
    d.machineDone = true;
    d.machineKind = detail::readMachineKind(detail::systemRoot());
    if (d.machineKind == 0)
        return; // the power supplies cannot be listed: no model either
    d.computerModel = "unknown";
    WmiQuery query(WmiQuery::kDefaultNamespace);
    const std::vector<WmiObjectPtr> products = query.instances("Win32_ComputerSystemProduct");
    if (products.empty())
        return;
    const auto properties = WmiQuery::properties(products.front(), {"Vendor", "Name"});
    if (properties.count("Vendor") && properties.count("Name"))
        d.computerModel = properties.at("Vendor") + " " + properties.at("Name");
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string readProcessorName()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(0x80000000, &eax, &ebx, &ecx, &edx) || eax < 0x80000004)
        return {};
    char brand[48];
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002 + leaf, &eax, &ebx, &ecx, &edx);
        const unsigned registers[4] = {eax, ebx, ecx, edx};
        std::memcpy(brand + leaf * 16, registers, 16);
    }
    std::string name(brand, sizeof brand);
    name = name.substr(0, name.find('\0'));
    while (!name.empty() && isSpace(name.back()))
        name.pop_back();
    size_t start = 0;
    while (start < name.size() && isSpace(name[start]))
        ++start;
    return name.substr(start);
#else
    return detail::readCpuInfoModelName(detail::systemRoot());
#endif
}

void gatherProcessors()
{
    Description& d = description();
    if (d.processorsDone)
        return;
    d.processorsDone = true;
    d.topology = detail::readProcessorTopology(detail::systemRoot());
    d.processorName = readProcessorName();
    d.maxFrequencyMhz = d.topology.logicalProcessors > 0 ? detail::readMaxFrequencyMhz(detail::systemRoot()) : 0;
}

void gatherAdapters()
{
    Description& d = description();
    if (!d.adapterNames.empty())
        return;
    d.adapterMemory.clear();
    for (const detail::GraphicsAdapter& adapter : detail::readGraphicsAdapters(detail::systemRoot())) {
        d.adapterNames.push_back(adapter.description);
        d.adapterMemory.push_back(static_cast<uint64_t>(adapter.dedicatedMemory));
    }
}

} // namespace

namespace detail {

uint32_t runOperatingSystemStep()
{
    struct utsname names;
    if (::uname(&names) != 0)
        return 0;
    fillOsVersion();
    Version& os = description().os;
    if (os.major != 0)
        return static_cast<uint32_t>(os.major);
    int32_t major = 0, minor = 0, patch = 0;
    parseKernelRelease(names.release, major, minor, patch);
    return static_cast<uint32_t>(major);
}

} // namespace detail

Version SystemInfo::osVersion()
{
    fillOsVersion();
    return description().os;
}

uint32_t SystemInfo::architecture()
{
    fillOsVersion();
    return description().architecture;
}

const std::string& SystemInfo::architectureName(uint32_t code)
{
    static const std::string ia32 = "ia32", x64 = "x64", armv7 = "armv7", armv8 = "armv8", unknown = "unknown";
    switch (code) {
    case Ia32: return ia32;
    case X64: return x64;
    case ArmV7: return armv7;
    case ArmV8: return armv8;
    default: return unknown;
    }
}

int32_t SystemInfo::machineKind()
{
    gatherMachine();
    return description().machineKind;
}

const std::string& SystemInfo::machineKindName(int32_t code)
{
    static const std::string desktop = "Desktop", laptop = "Laptop", mobile = "Mobile", unknown = "unknown";
    switch (code) {
    case Desktop: return desktop;
    case Laptop: return laptop;
    case Mobile: return mobile;
    default: return unknown;
    }
}

std::string SystemInfo::computerModel()
{
    gatherMachine();
    return description().computerModel;
}

std::string SystemInfo::processorName()
{
    gatherProcessors();
    return description().processorName;
}

int32_t SystemInfo::packageCount()
{
    gatherProcessors();
    return description().topology.packages;
}

int32_t SystemInfo::coreCount()
{
    gatherProcessors();
    return description().topology.cores;
}

int32_t SystemInfo::logicalProcessorCount()
{
    gatherProcessors();
    return description().topology.logicalProcessors;
}

int32_t SystemInfo::maxFrequencyMhz()
{
    gatherProcessors();
    return description().maxFrequencyMhz;
}

uint64_t SystemInfo::installedMemory()
{
    Description& d = description();
    if (!d.memoryDone) {
        d.memoryDone = true;
        struct sysinfo info;
        if (::sysinfo(&info) == 0)
            d.installedMemory = uint64_t(info.totalram) * info.mem_unit;
    }
    return d.installedMemory;
}

std::vector<std::string> SystemInfo::graphicsAdapterNames()
{
    gatherAdapters();
    return description().adapterNames;
}

std::vector<uint64_t> SystemInfo::graphicsAdapterMemory()
{
    gatherAdapters();
    return description().adapterMemory;
}

Version SystemInfo::openGlVersion()
{
    Version& openGl = description().openGl;
    if (isAllZero(openGl)) {
        openGl.major = 2;
        openGl.minor = 0;
    }
    return openGl;
}

} // namespace OVN::GP
