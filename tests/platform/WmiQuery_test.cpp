#include "platform/WmiQuery.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void link(const fs::path& at, const fs::path& target)
{
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
}

// A machine root with a firmware table and three block devices: a SATA disk whose serial is
// only in its by-id name, a virtio disk with a serial file and a loop device.
class WmiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(testing::TempDir()) / "wmiXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        writeFile(root / "sys/class/dmi/id/sys_vendor", "ACME Computers\n");
        writeFile(root / "sys/class/dmi/id/product_name", "Rack Station 7  \n");
        writeFile(root / "sys/class/dmi/id/product_version", "1.0\xFF\n"); // a stray byte is dropped
        // product_uuid and product_serial are missing, as when only root may read them.

        const fs::path pci = root / "sys/devices/pci0000:00";
        writeFile(pci / "ata1/block/sda/device/model", "Samsung SSD 860\n");
        link(root / "sys/block/sda", "../devices/pci0000:00/ata1/block/sda");
        writeFile(pci / "virtio1/block/vda/serial", "VIRT-0042\n");
        link(root / "sys/block/vda", "../devices/pci0000:00/virtio1/block/vda");
        fs::create_directories(root / "sys/devices/virtual/block/loop0");
        link(root / "sys/block/loop0", "../devices/virtual/block/loop0");

        const fs::path byId = root / "dev/disk/by-id";
        link(byId / "ata-Samsung_SSD_860_EVO_500GB_S3Z1NB0K123456X", "../../sda");
        link(byId / "ata-Samsung_SSD_860_EVO_500GB_S3Z1NB0K123456X-part1", "../../sda1");
        link(byId / "wwn-0x5002538e40a1b2c3", "../../sda");
        ::setenv("VT_SYSTEM_ROOT", root.c_str(), 1);
    }

    void TearDown() override
    {
        ::unsetenv("VT_SYSTEM_ROOT");
        fs::remove_all(root);
    }

    fs::path root;
};

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

TEST_F(WmiFixture, ComputerSystemProduct)
{
    WmiQuery query(WmiQuery::kDefaultNamespace);
    ASSERT_TRUE(query.connected());
    EXPECT_EQ(query.namespacePath(), "ROOT\\CIMV2");
    const auto products = query.instances("win32_computersystemproduct"); // any letter case
    ASSERT_EQ(products.size(), 1u);
    const auto map = WmiQuery::properties(products[0], {"Vendor", "Name", "uuid", "Vendor", "NoSuchProperty"});
    const std::map<std::string, std::string> expected = {
        {"Name", "Rack Station 7"}, {"NoSuchProperty", ""}, {"Vendor", "ACME Computers"}, {"uuid", ""}};
    EXPECT_EQ(map, expected);
    EXPECT_EQ(WmiQuery::propertyText(products[0], "Version"), "1.0");
    EXPECT_TRUE(WmiQuery::properties(nullptr, {"Vendor"}).empty());
    EXPECT_EQ(WmiQuery::propertyText(nullptr, "Vendor"), "");

    // Without the firmware table there is no computer product at all.
    fs::remove_all(root / "sys/class/dmi");
    EXPECT_TRUE(query.instances("Win32_ComputerSystemProduct").empty());
}

TEST_F(WmiFixture, DiskDrives)
{
    WmiQuery query("root\\cimv2");
    const auto drives = query.instances("Win32_DiskDrive");
    ASSERT_EQ(drives.size(), 2u); // the loop device is no disk
    struct Expected {
        const char* deviceId;
        const char* model;
        const char* serial;
    };
    const Expected expected[] = {
        {"/dev/sda", "Samsung SSD 860", "S3Z1NB0K123456X"},
        {"/dev/vda", "", "VIRT-0042"},
    };
    for (size_t i = 0; i < 2; ++i) {
        const WmiObjectPtr& drive = drives[i];
        EXPECT_EQ(WmiQuery::propertyText(drive, "DeviceID"), expected[i].deviceId);
        EXPECT_EQ(WmiQuery::propertyText(drive, "model"), expected[i].model);
        EXPECT_EQ(WmiQuery::propertyText(drive, "SerialNumber"), expected[i].serial);
        // The index is a number: it has no text, but its value is there.
        EXPECT_EQ(WmiQuery::propertyText(drive, "Index"), "");
        const WmiValue* index = drive->get("index");
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(std::get<int64_t>(*index), static_cast<int64_t>(i));
    }
    // Unknown values are null rather than empty texts.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*drives[1]->get("Model")));
}

TEST_F(WmiFixture, UnknownNamespaceAndClass)
{
    WmiQuery other("ROOT\\SecurityCenter2");
    EXPECT_FALSE(other.connected());
    EXPECT_EQ(other.namespacePath(), "");
    EXPECT_TRUE(other.instances("Win32_DiskDrive").empty());
    other.connect("ROOT\\CIMV2");
    EXPECT_TRUE(other.connected());
    other.connect("ROOT\\Other"); // already connected: nothing changes
    EXPECT_EQ(other.namespacePath(), "ROOT\\CIMV2");
    EXPECT_TRUE(other.instances("Win32_VideoController").empty());

    WmiEnumerator enumerator(other.instances("Win32_DiskDrive"));
    int count = 0;
    while (WmiQuery::next(enumerator))
        ++count;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(WmiQuery::next(enumerator), nullptr);
}

// On this machine: the product's vendor and name are what the kernel's firmware files say.
TEST(WmiQuery, MatchesThisMachine)
{
    ::unsetenv("VT_SYSTEM_ROOT");
    WmiQuery query(WmiQuery::kDefaultNamespace);
    const auto products = query.instances("Win32_ComputerSystemProduct");
    if (!fs::is_directory("/sys/class/dmi/id")) {
        EXPECT_TRUE(products.empty());
        GTEST_SKIP() << "no firmware table on this machine";
    }
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(WmiQuery::propertyText(products[0], "Vendor"), run("cat /sys/class/dmi/id/sys_vendor 2>/dev/null"));
    EXPECT_EQ(WmiQuery::propertyText(products[0], "Name"), run("cat /sys/class/dmi/id/product_name 2>/dev/null"));
}
