#include "platform/DeviceNotificationListener.h"
#include "platform/DeviceNotificationWindow.h"
#include "platform/VolumeInfo.h"
#include "platform/detail/MountTable.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A block device in the fixture's sysfs: the device folder, its size in sectors and, for a
// whole disk, whether it is removable; linked from sys/dev/block/<major:minor> and
// sys/class/block/<name>.
void addBlockDevice(const fs::path& root, const std::string& number, const std::string& folder, const char* size,
                    const char* removable)
{
    const fs::path device = root / "sys/devices" / folder;
    writeFile(device / "size", std::string(size) + "\n");
    if (removable)
        writeFile(device / "removable", std::string(removable) + "\n");
    else
        writeFile(device / "partition", "1\n");
    fs::create_directories(root / "sys/dev/block");
    fs::create_symlink("../../devices/" + folder, root / "sys/dev/block" / number);
    fs::create_directories(root / "sys/class/block");
    fs::create_symlink("../../devices/" + folder, root / "sys/class/block" / device.filename());
}

// The mount table of the fixture machine: a fixed disk, an optical drive without a disc, a
// network share, an empty card reader, a floppy drive (whose size would say "empty" if it were
// asked), a USB stick with a space in its mount point and a memory file system.
const char* const kMountInfo =
    "20 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "21 20 11:0 / /media/cdrom ro,relatime - iso9660 /dev/sr0 ro\n"
    "22 20 0:50 / /mnt/share rw,relatime - nfs4 server:/export rw,vers=4.2\n"
    "23 20 8:17 / /media/card rw,relatime - vfat /dev/sdb1 rw\n"
    "24 20 2:0 / /media/floppy rw,relatime - vfat /dev/fd0 rw\n"
    "25 20 8:33 / /media/usb\\040stick rw,relatime shared:7 master:2 - exfat /dev/sdc1 rw\n"
    "26 20 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw\n";

class VolumeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(testing::TempDir()) / "volumesXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        writeMountInfo(kMountInfo);
        addBlockDevice(root, "254:0", "pci0/virtio1/block/vda", "2000", "0");
        addBlockDevice(root, "11:0", "pci0/ata2/block/sr0", "0", "1");
        addBlockDevice(root, "8:16", "pci0/usb1/block/sdb", "0", "1");
        addBlockDevice(root, "8:17", "pci0/usb1/block/sdb/sdb1", "0", nullptr);
        addBlockDevice(root, "2:0", "platform/floppy.0/block/fd0", "0", "1");
        addBlockDevice(root, "8:32", "pci0/usb2/block/sdc", "4000", "1");
        addBlockDevice(root, "8:33", "pci0/usb2/block/sdc/sdc1", "3990", nullptr);
        ::setenv("VT_SYSTEM_ROOT", root.c_str(), 1);
    }

    void TearDown() override
    {
        VolumeInfo::exit();
        DeviceNotificationWindow::destroy();
        ::unsetenv("VT_SYSTEM_ROOT");
        fs::remove_all(root);
    }

    // Replaced in one step, so that the watcher never reads half a table.
    void writeMountInfo(const std::string& text)
    {
        writeFile(root / "proc/self/mountinfo.new", text);
        fs::rename(root / "proc/self/mountinfo.new", root / "proc/self/mountinfo");
    }

    static std::vector<std::pair<std::string, int>> listed()
    {
        std::vector<std::pair<std::string, int>> out;
        VolumeInfo::Volume volume;
        for (int32_t i = 0; VolumeInfo::volume(i, volume); ++i)
            out.emplace_back(volume.name, volume.kind);
        return out;
    }

    fs::path root;
};

using Listing = std::vector<std::pair<std::string, int>>;

// Records every call, and can remove itself from inside a call.
class RecordingListener : public DeviceNotificationListener {
public:
    explicit RecordingListener(std::string name, std::vector<std::string>& log, bool removeSelf = false)
        : name_(std::move(name)), log_(log), removeSelf_(removeSelf)
    {
    }
    void deviceChanged(bool removed) override
    {
        record(name_ + ":device:" + (removed ? "-" : "+"));
        if (removeSelf_)
            DeviceNotificationWindow::removeListener(this);
    }
    void deviceInterfaceChanged(bool removed, const DeviceInterfaceRecord& record) override
    {
        this->record(name_ + ":interface:" + (removed ? "-" : "+") + record.name);
    }
    void volumeChanged(bool removed, const char* mountPoint) override
    {
        record(name_ + ":volume:" + (removed ? "-" : "+") + mountPoint);
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return log_;
    }

private:
    void record(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        log_.push_back(entry);
    }
    std::string name_;
    std::vector<std::string>& log_;
    bool removeSelf_;
    std::mutex mutex_;
};

template <class Predicate>
bool waitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    return out;
}

// findmnt's raw output writes unsafe characters as \xHH.
std::string unescapeRaw(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field.compare(i, 2, "\\x") == 0 && i + 4 <= field.size()) {
            out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

TEST(MountTable, ParsesTheKernelsForm)
{
    const auto entries = detail::parseMountInfo(
        "36 35 98:0 /mnt1 /mnt/a\\040b\\134c rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "garbage line\n"
        "37 35 x:1 / /bad rw - ext4 /dev/x rw\n"          // malformed device number
        "38 35 0:5 / /no-separator rw shared:1 ext4 a b\n" // no "-" field
        "39 35 0:22 / /proc rw - proc proc rw");          // last line without a newline
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mountPoint, "/mnt/a b\\c");
    EXPECT_EQ(entries[0].fileSystem, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
    EXPECT_EQ(entries[0].major, 98u);
    EXPECT_EQ(entries[0].minor, 0u);
    EXPECT_EQ(entries[1].mountPoint, "/proc");
}

TEST_F(VolumeFixture, ListsVolumesThatHoldAMedium)
{
    EXPECT_EQ(VolumeInfo::count(), 0); // before init
    ASSERT_TRUE(VolumeInfo::init());
    const Listing expected = {
        {"/", VolumeInfo::Fixed},
        {"/mnt/share", VolumeInfo::Network},
        {"/media/floppy", VolumeInfo::Floppy}, // listed without being asked
        {"/media/usb stick", VolumeInfo::Removable},
        {"/dev/shm", VolumeInfo::Unknown},
    };
    EXPECT_EQ(listed(), expected); // no optical disc, no card in the reader

    VolumeInfo::Volume untouched;
    untouched.name = "keep";
    EXPECT_FALSE(VolumeInfo::volume(5, untouched));
    EXPECT_FALSE(VolumeInfo::volume(-1, untouched));
    EXPECT_EQ(untouched.name, "keep");

    VolumeInfo::exit();
    EXPECT_EQ(VolumeInfo::count(), 0);
}

TEST_F(VolumeFixture, UpdateRemovesOneOrRebuildsAll)
{
    VolumeInfo::Volume share;
    share.name = "/mnt/share";
    VolumeInfo::update(false, share); // before init: nothing
    EXPECT_EQ(VolumeInfo::count(), 0);

    ASSERT_TRUE(VolumeInfo::init());
    ASSERT_EQ(VolumeInfo::count(), 5);
    VolumeInfo::Volume upper;
    upper.name = "/MNT/SHARE"; // paths compare exactly
    VolumeInfo::update(true, upper);
    EXPECT_EQ(VolumeInfo::count(), 5);
    VolumeInfo::update(true, share); // the system is not asked: only this entry goes
    const Listing afterRemoval = {{"/", 1}, {"/media/floppy", 4}, {"/media/usb stick", 8}, {"/dev/shm", 0}};
    EXPECT_EQ(listed(), afterRemoval);

    // A card goes into the reader: an arrival rebuilds the whole list.
    writeFile(root / "sys/devices/pci0/usb1/block/sdb/sdb1/size", "1024\n");
    VolumeInfo::Volume card;
    card.name = "/media/card";
    VolumeInfo::update(false, card);
    EXPECT_EQ(VolumeInfo::count(), 6); // the share is back, the optical drive still holds no disc
}

TEST(VolumeInfoSizes, FromTheFileSystem)
{
    struct statvfs root;
    ASSERT_EQ(::statvfs("/", &root), 0);
    VolumeInfo::Volume volume;
    volume.name = "/";
    volume.kind = VolumeInfo::Fixed;
    EXPECT_EQ(volume.totalBytes(), uint64_t(root.f_blocks) * root.f_frsize);
    EXPECT_EQ(volume.totalKiB(), volume.totalBytes() >> 10);
    EXPECT_GT(volume.freeKiB(), 0u);
    // An empty name stands for the root.
    VolumeInfo::Volume unnamed;
    EXPECT_EQ(unnamed.totalBytes(), volume.totalBytes());
    // Optical and network volumes report no free space without asking.
    for (int32_t kind : {VolumeInfo::CdRom, VolumeInfo::Network}) {
        volume.kind = kind;
        EXPECT_EQ(volume.freeKiB(), 0u) << kind;
        EXPECT_EQ(volume.totalBytes(), uint64_t(root.f_blocks) * root.f_frsize);
    }
    VolumeInfo::Volume missing;
    missing.name = "/no/such/mount/point";
    EXPECT_EQ(missing.totalBytes(), 0u);
    EXPECT_EQ(missing.freeBytes(), 0u);
}

// The list of this machine against util-linux: mount point, type and total size of each mount.
TEST(VolumeInfoSystem, MatchesFindmnt)
{
    ::unsetenv("VT_SYSTEM_ROOT");
    const std::string table = run("findmnt -rn -o TARGET,FSTYPE,SIZE -b 2>/dev/null");
    if (table.empty())
        GTEST_SKIP() << "findmnt is not available";
    std::vector<std::string> expected;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string target, type, size;
        fields >> target >> type >> size;
        expected.push_back(unescapeRaw(target) + " " + type + " " + (size.empty() ? "0" : size));
    }
    ASSERT_TRUE(VolumeInfo::init());
    std::vector<std::string> actual;
    VolumeInfo::Volume volume;
    for (int32_t i = 0; VolumeInfo::volume(i, volume); ++i)
        actual.push_back(volume.name + " " + volume.fileSystem + " " + std::to_string(volume.totalBytes()));
    VolumeInfo::exit();
    EXPECT_EQ(actual, expected);
}

TEST_F(VolumeFixture, ListenerWalk)
{
    std::vector<std::string> log;
    RecordingListener a("a", log, /*removeSelf=*/true);
    RecordingListener b("b", log);
    DeviceNotificationWindow::addListener(&a); // no watcher yet: nothing is added
    DeviceNotificationWindow::deliverVolumeChange(true, {"/x"});
    ASSERT_TRUE(DeviceNotificationWindow::create());
    ASSERT_TRUE(DeviceNotificationWindow::create()); // once
    DeviceNotificationWindow::addListener(&a);
    DeviceNotificationWindow::addListener(&b);
    DeviceNotificationWindow::addListener(&b);

    DeviceNotificationWindow::deliverVolumeChange(false, {"/media/a", "/media/b"});
    // a removes itself during its device call: b still follows, once per occurrence.
    DeviceNotificationWindow::deliverDeviceInterfaceChange(true, {"sdd"});
    DeviceNotificationWindow::removeListener(&b); // the first occurrence
    DeviceNotificationWindow::deliverDeviceInterfaceChange(false, {"sde"});
    const std::vector<std::string> expected = {
        "a:volume:+/media/a", "b:volume:+/media/a", "b:volume:+/media/a",
        "a:volume:+/media/b", "b:volume:+/media/b", "b:volume:+/media/b",
        "a:device:-",
        "b:device:-", "b:interface:-sdd", "b:device:-", "b:interface:-sdd",
        "b:device:+", "b:interface:+sde",
    };
    EXPECT_EQ(b.snapshot(), expected); // one log for both
    DeviceNotificationWindow::removeListener(&b);
}

TEST_F(VolumeFixture, WatcherReportsChangesAndStopsPromptly)
{
    ASSERT_TRUE(DeviceNotificationWindow::create());
    ASSERT_TRUE(VolumeInfo::init()); // adds the volume list's own listener
    std::vector<std::string> log;
    RecordingListener listener("l", log);
    DeviceNotificationWindow::addListener(&listener);

    // The share goes away, a second disk comes, and a new block device appears.
    std::string table = kMountInfo;
    table.erase(table.find("22 20"), table.find("23 20") - table.find("22 20"));
    table += "27 20 254:16 / /data rw - xfs /dev/vdb rw\n";
    addBlockDevice(root, "254:16", "pci0/virtio2/block/vdb", "800", "0");
    writeMountInfo(table);
    ASSERT_TRUE(waitFor([&] { return listener.snapshot().size() >= 4; })) << ::testing::PrintToString(listener.snapshot());
    // The watcher may see the device before the mounts: each kind keeps its own order.
    std::vector<std::string> volumeCalls;
    std::vector<std::string> deviceCalls;
    for (const std::string& call : listener.snapshot())
        (call.find(":volume:") != std::string::npos ? volumeCalls : deviceCalls).push_back(call);
    EXPECT_EQ(volumeCalls, (std::vector<std::string>{"l:volume:-/mnt/share", "l:volume:+/data"}));
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{"l:device:+", "l:interface:+vdb"}));
    // The volume list followed through its own listener.
    const Listing volumes = {{"/", 1}, {"/media/floppy", 4}, {"/media/usb stick", 8}, {"/dev/shm", 0}, {"/data", 1}};
    EXPECT_EQ(listed(), volumes);

    DeviceNotificationWindow::removeListener(&listener);
    const auto start = std::chrono::steady_clock::now();
    DeviceNotificationWindow::destroy();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_FALSE(DeviceNotificationWindow::exists());
}

TEST(DeviceNotificationWindowStart, FailsWithoutAMountTable)
{
    ::setenv("VT_SYSTEM_ROOT", "/no/such/root", 1);
    EXPECT_FALSE(DeviceNotificationWindow::create());
    EXPECT_FALSE(DeviceNotificationWindow::exists());
    ::unsetenv("VT_SYSTEM_ROOT");
    EXPECT_TRUE(DeviceNotificationWindow::create());
    DeviceNotificationWindow::destroy();
}
