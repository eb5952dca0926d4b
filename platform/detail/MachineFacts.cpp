#include "platform/detail/MachineFacts.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <tuple>

namespace OVN::GP::detail {

namespace fs = std::filesystem;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string text)
{
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    return text.substr(start);
}

bool readNumber(const fs::path& path, int64_t& value)
{
    std::string text;
    if (!readKernelText(path, text))
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

// "cpu12" and "card0" but not "cpufreq" or "card0-HDMI-A-1".
bool isNumbered(const std::string& name, const std::string& prefix)
{
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + prefix.size(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int numberAfter(const std::string& name, size_t prefixLength)
{
    int value = 0;
    std::from_chars(name.data() + prefixLength, name.data() + name.size(), value);
    return value;
}

// Numbered entries of a folder in numeric order.
std::vector<std::string> numberedEntries(const fs::path& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isNumbered(name, prefix))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        return numberAfter(a, prefix.size()) < numberAfter(b, prefix.size());
    });
    return names;
}

std::string hexId(const fs::path& path)
{
    std::string text;
    if (!readKernelText(path, text))
        return "????";
    if (text.rfind("0x", 0) == 0)
        text.erase(0, 2);
    return text;
}

} // namespace

bool readKernelText(const fs::path& path, std::string& text)
{
    // Attribute files are a page at most.
    constexpr std::streamsize kMaxBytes = 4096;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(kMaxBytes, '\0');
    in.read(bytes.data(), kMaxBytes);
    if (in.bad())
        return false;
    bytes.resize(static_cast<size_t>(in.gcount()));
    while (!bytes.empty() && isSpace(bytes.back()))
        bytes.pop_back();
    text = std::move(bytes);
    return true;
}

int32_t readMachineKind(const fs::path& root)
{
    const fs::path supplies = root / "sys/class/power_supply";
    std::error_code error;
    fs::directory_iterator it(supplies, error);
    if (error)
        return 0;
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::string type;
        std::string scope;
        readKernelText(it->path() / "type", type);
        readKernelText(it->path() / "scope", scope);
        // Batteries of a mouse or a headset have the scope "Device"; the system's have none.
        if (type == "Battery" && scope != "Device")
            return 2;
    }
    std::error_code lidError;
    const fs::directory_iterator lid(root / "proc/acpi/button/lid", lidError);
    return (!lidError && lid != fs::directory_iterator()) ? 2 : 1;
}

ProcessorTopology readProcessorTopology(const fs::path& root)
{
    ProcessorTopology topology;
    const fs::path cpus = root / "sys/devices/system/cpu";
    std::set<int64_t> packages;
    std::set<std::tuple<int64_t, int64_t, int64_t>> cores;
    for (const std::string& cpu : numberedEntries(cpus, "cpu")) {
        const fs::path topologyFolder = cpus / cpu / "topology";
        int64_t core = 0;
        if (!readNumber(topologyFolder / "core_id", core))
            continue; // offline processors have no topology
        int64_t package = -1;
        const bool hasPackage = readNumber(topologyFolder / "physical_package_id", package);
        if (hasPackage)
            packages.insert(package);
        int64_t die = 0;
        readNumber(topologyFolder / "die_id", die);
        cores.emplace(package, die, core);
        ++topology.logicalProcessors;
    }
    topology.packages = static_cast<int32_t>(packages.size());
    topology.cores = static_cast<int32_t>(cores.size());
    return topology;
}

int32_t readMaxFrequencyMhz(const fs::path& root)
{
    int64_t kiloHertz = 0;
    if (!readNumber(root / "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", kiloHertz) || kiloHertz <= 0)
        return 0;
    return static_cast<int32_t>(std::min<int64_t>(kiloHertz / 1000, INT32_MAX));
}

std::string readCpuInfoModelName(const fs::path& root)
{
    std::ifstream in(root / "proc/cpuinfo");
    // The first processor's block comes first; no line of it is anywhere near this long.
    constexpr size_t kMaxLines = 200;
    std::string line;
    for (size_t n = 0; n < kMaxLines && std::getline(in, line); ++n) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && trimmed(line.substr(0, colon)) == "model name")
            return trimmed(line.substr(colon + 1));
    }
    return {};
}

std::vector<GraphicsAdapter> readGraphicsAdapters(const fs::path& root)
{
    std::vector<GraphicsAdapter> adapters;
    const fs::path drm = root / "sys/class/drm";
    for (const std::string& card : numberedEntries(drm, "card")) {
        const fs::path device = drm / card / "device";
        std::string driver;
        std::error_code error;
        const fs::path driverLink = fs::read_symlink(device / "driver", error);
        if (!error)
            driver = driverLink.filename().string();
        GraphicsAdapter adapter;
        adapter.description = (driver.empty() ? "" : driver + " ") + "[" + hexId(device / "vendor") + ":" +
                              hexId(device / "device") + "]";
        int64_t memory = 0;
        if (readNumber(device / "mem_info_vram_total", memory) && memory > 0)
            adapter.dedicatedMemory = memory;
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

void parseKernelRelease(const std::string& release, int32_t& major, int32_t& minor, int32_t& patch)
{
    int32_t* parts[] = {&major, &minor, &patch};
    for (int32_t* part : parts)
        *part = 0;
    const char* pos = release.data();
    const char* end = release.data() + release.size();
    for (int32_t* part : parts) {
        auto [next, error] = std::from_chars(pos, end, *part);
        if (error != std::errc())
            return;
        if (next == end || *next != '.')
            return;
        pos = next + 1;
    }
}

} // namespace OVN::GP::detail
