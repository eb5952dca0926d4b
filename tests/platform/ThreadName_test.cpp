#include "platform/ThreadName.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <fstream>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The name as the kernel shows it to debuggers and profilers.
std::string kernelThreadName() {
    std::ifstream comm("/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(ThreadName, SetsTheNameAndCutsLongNamesToFifteenBytes) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"Media Worker", "Media Worker"},
        {"", ""},
        {"Exactly15 bytes", "Exactly15 bytes"},
        {"Audio Background Worker", "Audio Backgroun"},
        // A cut never splits a UTF-8 character: "é" takes bytes 15 and 16.
        {"Browser Contro\xC3\xA9l", "Browser Contro"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        std::thread worker([&] {
            EXPECT_NO_THROW(OVN::GP::setCurrentThreadName(c.name));
            char name[16] = {};
            ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof name), 0);
            EXPECT_EQ(std::string(name), c.shown);
            EXPECT_EQ(kernelThreadName(), c.shown);
            EXPECT_EQ(OVN::GP::currentThreadName(), c.name); // the full name stays for diagnostics
        });
        worker.join();
    }
}

TEST(ThreadName, EachThreadKeepsItsOwnName) {
    std::thread first([] {
        OVN::GP::setCurrentThreadName("Undo Buffer Worker");
        std::thread second([] {
            EXPECT_EQ(OVN::GP::currentThreadName(), "");
            OVN::GP::setCurrentThreadName("Tracking");
        });
        second.join();
        EXPECT_EQ(OVN::GP::currentThreadName(), "Undo Buffer Worker");
        EXPECT_EQ(kernelThreadName(), "Undo Buffer Wor");
    });
    first.join();
}

} // namespace
