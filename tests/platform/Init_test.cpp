#include "platform/Init.h"

#include "platform/DeviceNotificationWindow.h"
#include "platform/FileFilter.h"
#include "platform/FileType.h"
#include "platform/MemoryStream.h"
#include "platform/ModulePath.h"
#include "platform/Stopwatch.h"
#include "platform/Timing.h"
#include "platform/VolumeInfo.h"
#include "platform/WordPair.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace OVN::GP;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kOvT = 0x4F762454; // "Ov$T"

// In a child process: prints what is wrong and ends with 1, so that the parent's EXPECT_EXIT
// shows it.
void check(bool condition, const std::string& what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what.c_str());
        std::exit(1);
    }
}

// The names of this process's threads.
std::string threadNames()
{
    std::string names;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "comm");
        std::string name;
        std::getline(in, name);
        names += name + "\n";
    }
    return names;
}

int kernelMajor()
{
    struct utsname names;
    return ::uname(&names) == 0 ? std::atoi(names.release) : -1;
}

} // namespace

// The name given to initialize stays for the life of the process: these run in fresh processes.
TEST(PlatformStartDeathTest, IdentityAndWatcherTitle)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            check(applicationCode() == 0x3F3F3F3F, "default code");
            check(std::strcmp(applicationName(), "Orvanne") == 0, "default name");
            check(DeviceNotificationWindow::title() == "OVN-\?\?\?\?-DeviceNotificationWindow", "default title");

            const std::string longName(300, 'n');
            check(initialize(kOvT, longName.c_str()), "initialize");
            check(applicationName() == std::string(255, 'n'), "name cut to 255 bytes");
            check(applicationCode() == kOvT, "code");
            check(DeviceNotificationWindow::title() == "OVN-Ov$T-DeviceNotificationWindow", "title");
            // The watcher thread names itself with the title, cut to what the kernel keeps.
            bool named = false;
            for (int i = 0; i < 200 && !named; ++i) {
                named = threadNames().find("OVN-Ov$T-Device\n") != std::string::npos;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            check(named, "watcher thread name");
            terminate();
            check(applicationName() == std::string(255, 'n'), "name kept after terminate");

            check(initialize(0x01414243, nullptr), "second start");
            check(DeviceNotificationWindow::title() == "OVN-?ABC-DeviceNotificationWindow", "byte below 32");
            check(applicationName() == std::string(255, 'n'), "no name given: the old one stays");
            terminate();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlatformStartDeathTest, SecondInitializeIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The report's caption is the application name.
    EXPECT_EXIT(
        {
            initialize(kOvT, "Vellatone 7");
            initialize(kOvT, "Vellatone 7");
        },
        ::testing::ExitedWithCode(1), "Vellatone 7: Error gp/src/Common/Init_GP:55");
}

// Starting the library records process-wide state (the identity, the start thread, whether the
// process is elevated) that other tests must not see: every start runs in a fresh process.
TEST(PlatformStartDeathTest, StartStopAndStartAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            for (int round = 0; round < 2; ++round) {
                check(initialize(kOvT, nullptr), "initialize");
                check(FileType::builtIn(3)->singularName() == "WAV File", "built-in types");
                check(FileFilter::accepts("take.aiff", FileFilter::builtIn(1)), "built-in filters");
                check(DeviceNotificationWindow::exists(), "watcher");
                check(VolumeInfo::count() > 0, "volumes");
                check(static_cast<int>(operatingSystemMajorVersion()) == kernelMajor(), "kernel version");
                terminate();
                check(FileType::builtIn(3) == nullptr, "types removed");
                check(!DeviceNotificationWindow::exists(), "watcher stopped");
                check(VolumeInfo::count() == 0, "volume list emptied");
            }
            terminate(); // a second stop does nothing
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlatformStartDeathTest, FailedStartIsUndone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Without a mount table the device-notification watcher cannot start.
            ::setenv("VT_SYSTEM_ROOT", "/no/such/root", 1);
            check(!initialize(kOvT, nullptr), "initialize fails");
            ::unsetenv("VT_SYSTEM_ROOT");
            check(FileType::builtIn(0) == nullptr, "the types registered before were removed");
            check(!DeviceNotificationWindow::exists(), "no watcher");
            check(VolumeInfo::count() == 0, "no volumes");
            terminate(); // safe after a failed start
            // Not counted as started: a new start works.
            check(initialize(kOvT, nullptr), "initialize after a failed start");
            terminate();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlatformStart, ModuleHandle)
{
    void* handle = nullptr;
    void*& result = getModuleHandle(handle);
    EXPECT_EQ(&result, &handle);
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(handle, moduleHandle());
}

TEST(Timing, CounterArithmetic)
{
    EXPECT_EQ(performanceFrequency(), 10'000'000);
    EXPECT_EQ(elapsedMilliseconds(12345, 12345), 0u);
    EXPECT_EQ(elapsedMilliseconds(0, 25'000), 2u); // 2.5 ms, truncated
    EXPECT_EQ(counterDifference(0xFFFFFFFF, 0x100000000), 1u);
    EXPECT_EQ(counterDifference(5, 3), 0xFFFFFFFEu);

    Stopwatch watch;
    const int64_t started = watch.start();
    EXPECT_EQ(watch.startTicks, started);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int64_t stopped = watch.stop();
    EXPECT_EQ(watch.stopTicks, stopped);
    const uint64_t elapsed = elapsedMilliseconds(started, stopped);
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 5000u);
    EXPECT_LE(stopped, performanceCounter());
}

TEST(WordPair, ReadsInTheStreamsByteOrder)
{
    const uint8_t bytes[] = {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    for (int32_t order : {kByteOrderNative, kByteOrderSwapped}) {
        MemoryStream stream;
        stream.memory().openBuffer(kModeRead, const_cast<uint8_t*>(bytes), sizeof bytes);
        stream.setByteOrder(order);
        WordPair pair;
        readWordPair(pair, stream);
        EXPECT_EQ(pair.first, order == kByteOrderNative ? 1u : 0x01000000u);
        EXPECT_EQ(pair.second, order == kByteOrderNative ? 0x12345678u : 0x78563412u);
    }
}
