#include "platform/WmiQuery.h"

#include "platform/TextConversion.h"
#include "platform/detail/SystemRoot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

namespace OVN::GP {

namespace fs = std::filesystem;

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A small kernel text file, trailing white space removed, malformed UTF-8 dropped; false when it
// cannot be read.
bool readText(const fs::path& path, std::string& text)
{
    // Attribute files are a page at most; anything longer is not one of them.
    constexpr std::streamsize kMaxBytes = 4096;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes(kMaxBytes, '\0');
    in.read(bytes.data(), kMaxBytes);
    if (in.bad())
        return false;
    bytes.resize(static_cast<size_t>(in.gcount()));
    while (!bytes.empty() && std::string(" \t\r\n\v\f").find(bytes.back()) != std::string::npos)
        bytes.pop_back();
    text.clear();
    appendUtf8Bytes(text, bytes.data(), bytes.size());
    return true;
}

WmiValue textOrNull(const fs::path& path)
{
    std::string text;
    if (readText(path, text) && !text.empty())
        return text;
    return {};
}

std::vector<WmiObject> computerSystemProducts(const fs::path& root)
{
    const fs::path dmi = root / "sys/class/dmi/id";
    std::error_code error;
    if (!fs::is_directory(dmi, error))
        return {};
    auto field = [&](const char* file) {
        std::string text;
        readText(dmi / file, text); // unreadable (the serial and UUID need root): ""
        return text;
    };
    WmiObject product("Win32_ComputerSystemProduct");
    product.set("IdentifyingNumber", field("product_serial"));
    product.set("Name", field("product_name"));
    product.set("UUID", field("product_uuid"));
    product.set("Vendor", field("sys_vendor"));
    product.set("Version", field("product_version"));
    return {product};
}

// The serial number in a /dev/disk/by-id name such as "ata-Model_Name_SERIAL",
// "usb-Vendor_Model_SERIAL-0:0" or "virtio-SERIAL"; empty for names that carry none.
std::string serialFromDiskId(const std::string& id)
{
    if (id.rfind("virtio-", 0) == 0)
        return id.substr(7);
    const bool usb = id.rfind("usb-", 0) == 0;
    if (!usb && id.rfind("ata-", 0) != 0 && id.rfind("scsi-", 0) != 0 && id.rfind("nvme-", 0) != 0)
        return {};
    const size_t underscore = id.rfind('_');
    if (underscore == std::string::npos)
        return {};
    std::string serial = id.substr(underscore + 1);
    const size_t lun = serial.rfind('-');
    if (usb && lun != std::string::npos && serial.find(':', lun) != std::string::npos)
        serial.resize(lun);
    return serial;
}

WmiValue diskSerial(const fs::path& root, const fs::path& disk, const std::string& name)
{
    for (const char* file : {"device/serial", "serial"}) {
        WmiValue serial = textOrNull(disk / file);
        if (!std::holds_alternative<std::monostate>(serial))
            return serial;
    }
    std::error_code error;
    std::vector<std::string> ids;
    for (fs::directory_iterator it(root / "dev/disk/by-id", error), end; !error && it != end; it.increment(error)) {
        const std::string id = it->path().filename().string();
        if (id.find("-part") != std::string::npos)
            continue;
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError && target.filename() == name)
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        std::string serial = serialFromDiskId(id);
        if (!serial.empty()) {
            std::string text;
            appendUtf8Bytes(text, serial.data(), serial.size());
            return text;
        }
    }
    return {};
}

std::vector<WmiObject> diskDrives(const fs::path& root)
{
    const fs::path block = root / "sys/block";
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(block, error), end; !error && it != end; it.increment(error)) {
        std::error_code resolveError;
        const fs::path device = fs::canonical(it->path(), resolveError);
        // Loop, RAM, compressed-RAM and mapped devices live under devices/virtual: no disks.
        if (resolveError || device.string().find("/devices/virtual/") != std::string::npos)
            continue;
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<WmiObject> drives;
    for (const std::string& name : names) {
        const fs::path disk = block / name;
        WmiObject drive("Win32_DiskDrive");
        drive.set("Index", static_cast<int64_t>(drives.size()));
        drive.set("DeviceID", "/dev/" + name);
        drive.set("Model", textOrNull(disk / "device/model"));
        drive.set("SerialNumber", diskSerial(root, disk, name));
        drives.push_back(std::move(drive));
    }
    return drives;
}

struct Provider {
    const char* className;
    std::vector<WmiObject> (*instances)(const fs::path& root);
};

const Provider kProviders[] = {
    {"Win32_ComputerSystemProduct", computerSystemProducts},
    {"Win32_DiskDrive", diskDrives},
};

} // namespace

void WmiObject::set(const std::string& name, WmiValue value)
{
    for (auto& property : properties_) {
        if (equalsIgnoringCase(property.first, name)) {
            property.second = std::move(value);
            return;
        }
    }
    properties_.emplace_back(name, std::move(value));
}

const WmiValue* WmiObject::get(const std::string& name) const
{
    for (const auto& property : properties_) {
        if (equalsIgnoringCase(property.first, name))
            return &property.second;
    }
    return nullptr;
}

WmiQuery::WmiQuery(const std::string& namespacePath) { connect(namespacePath); }

void WmiQuery::connect(const std::string& namespacePath)
{
    if (connected_)
        return;
    if (!equalsIgnoringCase(namespacePath, kDefaultNamespace))
        return;
    connected_ = true;
    namespacePath_ = namespacePath;
}

std::vector<WmiObjectPtr> WmiQuery::instances(const std::string& className) const
{
    if (!connected_)
        return {};
    for (const Provider& provider : kProviders) {
        if (!equalsIgnoringCase(className, provider.className))
            continue;
        std::vector<WmiObjectPtr> objects;
        for (WmiObject& object : provider.instances(detail::systemRoot()))
            objects.push_back(std::make_shared<const WmiObject>(std::move(object)));
        WmiEnumerator enumerator(std::move(objects));
        std::vector<WmiObjectPtr> result;
        while (WmiObjectPtr object = next(enumerator))
            result.push_back(std::move(object));
        return result;
    }
    return {};
}

WmiObjectPtr WmiQuery::next(WmiEnumerator& enumerator) { return enumerator.take(); }

std::string WmiQuery::propertyText(const WmiObjectPtr& object, const std::string& name)
{
    if (!object)
        return {};
    const WmiValue* value = object->get(name);
    if (!value || !std::holds_alternative<std::string>(*value))
        return {};
    return std::get<std::string>(*value);
}

std::map<std::string, std::string> WmiQuery::properties(const WmiObjectPtr& object,
                                                        const std::vector<std::string>& names)
{
    std::map<std::string, std::string> map;
    if (!object)
        return map;
    for (const std::string& name : names)
        map.emplace(name, propertyText(object, name));
    return map;
}

} // namespace OVN::GP
