#include "platform/DeviceNotificationWindow.h"
#include "platform/VolumeInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace OVN::GP;
namespace fs = std::filesystem;

void writeTable(const fs::path& root, int mounts)
{
    fs::create_directories(root / "proc/self");
    {
        std::ofstream out(root / "proc/self/mountinfo.new");
        for (int i = 0; i < mounts; ++i)
            out << 30 + i << " 1 0:" << 40 + i << " / /mnt/m" << i << " rw - tmpfs tmpfs rw\n";
    }
    fs::rename(root / "proc/self/mountinfo.new", root / "proc/self/mountinfo");
}

// The watcher's thread rebuilds the volume list while this thread reads it.
TEST(VolumeInfoThreads, WatcherUpdatesWhileReadersRead)
{
    std::string pattern = (fs::path(testing::TempDir()) / "volumesTsanXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    writeTable(root, 2);
    ::setenv("VT_SYSTEM_ROOT", root.c_str(), 1);
    ASSERT_TRUE(DeviceNotificationWindow::create());
    ASSERT_TRUE(VolumeInfo::init());
    EXPECT_EQ(VolumeInfo::count(), 2);

    writeTable(root, 5);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    VolumeInfo::Volume volume;
    while (VolumeInfo::count() != 5 && std::chrono::steady_clock::now() < end) {
        for (int32_t i = 0; VolumeInfo::volume(i, volume); ++i)
            ASSERT_EQ(volume.name.rfind("/mnt/m", 0), 0u);
    }
    EXPECT_EQ(VolumeInfo::count(), 5);

    VolumeInfo::exit();
    DeviceNotificationWindow::destroy();
    ::unsetenv("VT_SYSTEM_ROOT");
    fs::remove_all(root);
}

} // namespace
