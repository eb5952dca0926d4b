#include "platform/SystemInfo.h"

#include "platform/detail/MachineFacts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

class MachineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(testing::TempDir()) / "machineXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    // A processor with its topology; package < 0 leaves the package file out.
    void addCpu(int cpu, int package, int core)
    {
        const fs::path topology = root / "sys/devices/system/cpu" / ("cpu" + std::to_string(cpu)) / "topology";
        writeFile(topology / "core_id", std::to_string(core) + "\n");
        if (package >= 0)
            writeFile(topology / "physical_package_id", std::to_string(package) + "\n");
    }

    fs::path root;
};

} // namespace

TEST_F(MachineFixture, MachineKindFromPowerSupplies)
{
    EXPECT_EQ(detail::readMachineKind(root), 0); // the supplies cannot be listed
    const fs::path supplies = root / "sys/class/power_supply";
    fs::create_directories(supplies);
    EXPECT_EQ(detail::readMachineKind(root), 1);
    writeFile(supplies / "AC/type", "Mains\n");
    writeFile(supplies / "hidpp_battery_0/type", "Battery\n"); // a mouse's battery
    writeFile(supplies / "hidpp_battery_0/scope", "Device\n");
    EXPECT_EQ(detail::readMachineKind(root), 1);
    writeFile(supplies / "BAT0/type", "Battery\n");
    EXPECT_EQ(detail::readMachineKind(root), 2);
    fs::remove_all(supplies / "BAT0");
    writeFile(root / "proc/acpi/button/lid/LID0/state", "state:      open\n");
    EXPECT_EQ(detail::readMachineKind(root), 2);
}

TEST_F(MachineFixture, ProcessorTopology)
{
    EXPECT_EQ(detail::readProcessorTopology(root).logicalProcessors, 0);
    // Four processors on one core, no package named: 1 core, 4 logical processors, 0 packages.
    for (int cpu = 0; cpu < 4; ++cpu)
        addCpu(cpu, -1, 0);
    detail::ProcessorTopology topology = detail::readProcessorTopology(root);
    EXPECT_EQ(topology.packages, 0);
    EXPECT_EQ(topology.cores, 1);
    EXPECT_EQ(topology.logicalProcessors, 4);

    fs::remove_all(root / "sys");
    // Two packages of two cores with two threads each; core ids repeat per package. An offline
    // processor (no topology) and the cpufreq folder do not count.
    for (int cpu = 0; cpu < 8; ++cpu)
        addCpu(cpu, cpu / 4, (cpu / 2) % 2);
    fs::create_directories(root / "sys/devices/system/cpu/cpu8");
    fs::create_directories(root / "sys/devices/system/cpu/cpufreq");
    writeFile(root / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3600000\n");
    topology = detail::readProcessorTopology(root);
    EXPECT_EQ(topology.packages, 2);
    EXPECT_EQ(topology.cores, 4);
    EXPECT_EQ(topology.logicalProcessors, 8);
    EXPECT_EQ(detail::readMaxFrequencyMhz(root), 3600);
}

TEST_F(MachineFixture, GraphicsAdapters)
{
    EXPECT_TRUE(detail::readGraphicsAdapters(root).empty());
    const fs::path drm = root / "sys/class/drm";
    const fs::path intel = root / "sys/devices/pci0/0000:00:02.0";
    writeFile(intel / "vendor", "0x8086\n");
    writeFile(intel / "device", "0x3e92\n");
    fs::create_directories(root / "sys/bus/pci/drivers/i915");
    fs::create_symlink("../../../bus/pci/drivers/i915", intel / "driver");
    const fs::path amd = root / "sys/devices/pci0/0000:03:00.0";
    writeFile(amd / "vendor", "0x1002\n");
    writeFile(amd / "device", "0x73bf\n");
    writeFile(amd / "mem_info_vram_total", "17163091968\n");
    fs::create_directories(root / "sys/bus/pci/drivers/amdgpu");
    fs::create_symlink("../../../bus/pci/drivers/amdgpu", amd / "driver");
    for (const char* card : {"card10", "card0", "card0-HDMI-A-1", "renderD128"})
        fs::create_directories(drm / card);
    fs::create_symlink(intel, drm / "card0" / "device");
    fs::create_symlink(amd, drm / "card10" / "device");
    const auto adapters = detail::readGraphicsAdapters(root);
    ASSERT_EQ(adapters.size(), 2u); // connectors and render nodes are no adapters
    EXPECT_EQ(adapters[0].description, "i915 [8086:3e92]");
    EXPECT_EQ(adapters[0].dedicatedMemory, 0);
    EXPECT_EQ(adapters[1].description, "amdgpu [1002:73bf]");
    EXPECT_EQ(adapters[1].dedicatedMemory, 17163091968);

    // The lists of SystemInfo are looked for again while they are empty.
    ::setenv("VT_SYSTEM_ROOT", "/no/such/root", 1);
    EXPECT_TRUE(SystemInfo::graphicsAdapterNames().empty());
    ::setenv("VT_SYSTEM_ROOT", root.c_str(), 1);
    EXPECT_EQ(SystemInfo::graphicsAdapterNames(), (std::vector<std::string>{"i915 [8086:3e92]", "amdgpu [1002:73bf]"}));
    EXPECT_EQ(SystemInfo::graphicsAdapterMemory(), (std::vector<uint64_t>{0, 17163091968u}));
    ::unsetenv("VT_SYSTEM_ROOT");
}

TEST(SystemInfo, KernelRelease)
{
    struct Case {
        const char* release;
        int32_t major, minor, patch;
    };
    const Case cases[] = {
        {"6.18.44-fc-v2771", 6, 18, 44}, {"5.10.0-13-amd64", 5, 10, 0}, {"4.19", 4, 19, 0},
        {"6.1-rc3", 6, 1, 0},            {"junk", 0, 0, 0},               {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t major = -1, minor = -1, patch = -1;
        detail::parseKernelRelease(c.release, major, minor, patch);
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(patch, c.patch) << c.release;
    }
}

TEST(SystemInfo, Names)
{
    struct Case {
        uint32_t code;
        const char* architecture;
        const char* kind;
    };
    const Case cases[] = {{0, "unknown", "unknown"}, {1, "ia32", "Desktop"}, {2, "x64", "Laptop"},
                          {3, "armv7", "Mobile"},    {4, "armv8", "unknown"}, {99, "unknown", "unknown"}};
    for (const Case& c : cases) {
        EXPECT_EQ(SystemInfo::architectureName(c.code), c.architecture);
        EXPECT_EQ(SystemInfo::machineKindName(static_cast<int32_t>(c.code)), c.kind);
    }
    // The same constant text each time.
    EXPECT_EQ(&SystemInfo::architectureName(2), &SystemInfo::architectureName(2));
    const Version openGl = SystemInfo::openGlVersion();
    EXPECT_EQ(openGl.major, 2);
    EXPECT_EQ(openGl.minor, 0);
}

// This machine, against what the kernel's own tools report.
TEST(SystemInfo, MatchesThisMachine)
{
    ::unsetenv("VT_SYSTEM_ROOT");
    const Version os = SystemInfo::osVersion();
    EXPECT_EQ(std::to_string(os.major) + "." + std::to_string(os.minor),
              run("uname -r | sed -E 's/^([0-9]+)\\.([0-9]+).*/\\1.\\2/'"));
#if defined(__x86_64__)
    EXPECT_EQ(SystemInfo::architecture(), 2u);
#endif
    EXPECT_EQ(std::to_string(SystemInfo::logicalProcessorCount()), run("lscpu -p=CPU | grep -v '^#' | wc -l"));
    EXPECT_EQ(std::to_string(SystemInfo::coreCount()), run("lscpu -p=SOCKET,CORE | grep -v '^#' | sort -u | wc -l"));
    EXPECT_EQ(std::to_string(SystemInfo::packageCount()), run("lscpu -p=SOCKET | grep -v '^#' | sort -u | wc -l"));
#if defined(__x86_64__) || defined(__i386__)
    // The processor's own brand string (a hypervisor may show the kernel another one).
    const std::string name = SystemInfo::processorName();
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.front(), ' ');
    EXPECT_NE(name.back(), ' ');
    EXPECT_EQ(name.find('\0'), std::string::npos);
#endif
    EXPECT_EQ(std::to_string(SystemInfo::installedMemory() / 1024), run("awk '/^MemTotal:/ {print $2}' /proc/meminfo"));

    const bool hasSupplies = fs::is_directory("/sys/class/power_supply");
    EXPECT_EQ(SystemInfo::machineKind() != 0, hasSupplies);
    if (hasSupplies && !fs::is_directory("/sys/class/dmi/id")) {
        EXPECT_EQ(SystemInfo::computerModel(), "unknown");
    }
    if (fs::is_directory("/sys/class/dmi/id") && hasSupplies) {
        EXPECT_EQ(SystemInfo::computerModel(),
                  run("cat /sys/class/dmi/id/sys_vendor") + " " + run("cat /sys/class/dmi/id/product_name"));
    }
}
