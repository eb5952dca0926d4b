#include "platform/VolumeInfo.h"

#include "platform/DeviceNotificationHelper.h"
#include "platform/DeviceNotificationWindow.h"
#include "platform/detail/MountTable.h"
#include "platform/detail/SystemRoot.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

namespace OVN::GP {

namespace fs = std::filesystem;

namespace {

struct VolumeList {
    std::recursive_mutex mutex;
    std::vector<VolumeInfo::Volume> volumes;
    std::atomic<bool> initialised{false};
};

VolumeList& volumeList()
{
    static VolumeList list;
    return list;
}

std::string readFirstLine(const fs::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isOneOf(const std::string& text, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), text) != set.end();
}

bool isNetworkFileSystem(const std::string& type)
{
    return isOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "9p", "davfs",
                          "lustre", "beegfs", "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs",
                          "fuse.davfs2", "virtiofs"});
}

bool isOpticalFileSystem(const std::string& type) { return isOneOf(type, {"iso9660", "udf"}); }

// The sysfs folder of the block device holding the mount: by the file system's device number,
// or (for file systems with numbers of their own, such as btrfs) by the device it names.
fs::path blockDeviceFolder(const detail::MountEntry& entry)
{
    auto byNumber = [](unsigned major, unsigned minor) {
        std::error_code error;
        const fs::path link = detail::systemPath("sys/dev/block") / (std::to_string(major) + ":" + std::to_string(minor));
        fs::path folder = fs::canonical(link, error);
        return error ? fs::path() : folder;
    };
    fs::path folder = byNumber(entry.major, entry.minor);
    struct stat status;
    if (folder.empty() && entry.source.rfind("/dev/", 0) == 0 && ::stat(entry.source.c_str(), &status) == 0 &&
        S_ISBLK(status.st_mode))
        folder = byNumber(major(status.st_rdev), minor(status.st_rdev));
    return folder;
}

VolumeInfo::Volume describe(const detail::MountEntry& entry)
{
    VolumeInfo::Volume volume;
    volume.name = entry.mountPoint;
    volume.fileSystem = entry.fileSystem;
    const fs::path device = blockDeviceFolder(entry);
    volume.device = device.string();
    if (device.empty()) {
        if (isNetworkFileSystem(entry.fileSystem))
            volume.kind = VolumeInfo::Network;
        else if (isOpticalFileSystem(entry.fileSystem))
            volume.kind = VolumeInfo::CdRom;
        else
            volume.kind = VolumeInfo::Unknown;
        return volume;
    }
    std::error_code error;
    const fs::path disk = fs::exists(device / "partition", error) ? device.parent_path() : device;
    const std::string diskName = disk.filename().string();
    if (diskName.rfind("fd", 0) == 0)
        volume.kind = VolumeInfo::Floppy;
    else if (diskName.rfind("sr", 0) == 0 || isOpticalFileSystem(entry.fileSystem))
        volume.kind = VolumeInfo::CdRom;
    else if (readFirstLine(disk / "removable") == "1")
        volume.kind = VolumeInfo::Removable;
    else
        volume.kind = VolumeInfo::Fixed;
    return volume;
}

bool fileSystemStatus(const std::string& name, struct statvfs& status)
{
    return ::statvfs(name.empty() ? "/" : name.c_str(), &status) == 0;
}

} // namespace

uint64_t VolumeInfo::Volume::totalBytes() const
{
    struct statvfs status;
    if (!fileSystemStatus(name, status))
        return 0;
    return uint64_t(status.f_blocks) * status.f_frsize;
}

uint64_t VolumeInfo::Volume::freeBytes() const
{
    if (kind == CdRom || kind == Network)
        return 0;
    struct statvfs status;
    if (!fileSystemStatus(name, status))
        return 0;
    return uint64_t(status.f_bfree) * status.f_frsize;
}

bool VolumeInfo::Volume::isMediaPresent() const
{
    if (kind == Fixed || kind == Network || device.empty())
        return true;
    const std::string size = readFirstLine(fs::path(device) / "size");
    return size.empty() || size != "0";
}

bool VolumeInfo::init()
{
    VolumeList& list = volumeList();
    list.initialised = true;
    {
        std::lock_guard<std::recursive_mutex> guard(list.mutex);
        rescanInternal();
    }
    if (DeviceNotificationWindow::exists())
        DeviceNotificationWindow::addListener(&DeviceNotificationHelper::instance());
    return true;
}

void VolumeInfo::exit()
{
    VolumeList& list = volumeList();
    if (DeviceNotificationWindow::exists())
        DeviceNotificationWindow::removeListener(&DeviceNotificationHelper::instance());
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    list.volumes.clear();
    list.initialised = false;
}

bool VolumeInfo::rescanInternal()
{
    VolumeList& list = volumeList();
    list.volumes.clear();
    for (const detail::MountEntry& entry : detail::readMountTable()) {
        Volume volume = describe(entry);
        // Floppy drives are listed without being probed, so that none is spun up.
        const bool listed = volume.kind == Floppy || volume.isMediaPresent();
        if (listed)
            list.volumes.push_back(std::move(volume));
    }
    return !list.volumes.empty();
}

int32_t VolumeInfo::count()
{
    VolumeList& list = volumeList();
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    return static_cast<int32_t>(list.volumes.size());
}

bool VolumeInfo::volume(int32_t index, Volume& volume)
{
    VolumeList& list = volumeList();
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    if (index < 0 || size_t(index) >= list.volumes.size())
        return false;
    volume = list.volumes[index];
    return true;
}

void VolumeInfo::update(bool removed, const Volume& volume)
{
    VolumeList& list = volumeList();
    if (!list.initialised)
        return;
    std::lock_guard<std::recursive_mutex> guard(list.mutex);
    if (!removed) {
        rescanInternal();
        return;
    }
    // Mount points are compared exactly: letter case matters in Linux paths.
    const auto it = std::find_if(list.volumes.begin(), list.volumes.end(),
                                 [&](const Volume& entry) { return entry.name == volume.name; });
    if (it != list.volumes.end())
        list.volumes.erase(it);
}

} // namespace OVN::GP
