#include "platform/CrashHandler.h"
#include "platform/DLL2.h"
#include "platform/MessageBox.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <vector>

using namespace OVN::GP;
namespace fs = std::filesystem;

using CrashFunction = void (*)(volatile int*);

// Runs in the child of a death test: no core file, then a crash in the test library's
// function, inside a guarded dispatch when asked. External linkage, so that records name it.
void crashInLibrary(bool guarded);
__attribute__((noinline)) void crashInLibrary(bool guarded)
{
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    OVN::UIA::DLL2 library("VtTestPlugin", "Vellatone 7", 1);
    auto crash = reinterpret_cast<CrashFunction>(library.getProcAddress("vtTestPluginCrash"));
    if (crash == nullptr)
        _exit(3);
    if (guarded) {
        CrashHandler::Guard guard;
        crash(nullptr);
    } else {
        crash(nullptr);
    }
}

namespace {

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<fs::path> records(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".ovncrash")
            found.push_back(entry.path());
    return found;
}

fs::path crashFolder(const vt::test::TempHome& home) { return home.path() / "Orvanne/Vellatone 7/Crashlogs"; }

// Messages shown while the object lives: (text, caption, icon).
struct ShownBoxes {
    struct Box {
        std::string text, caption;
        int icon;
    };
    std::vector<Box> boxes;
    ShownBoxes()
    {
        setMessageBoxHandler([this](const std::string& text, int, int, int icon, const std::string& caption) {
            boxes.push_back({text, caption, icon});
            return static_cast<int>(kButtonOk);
        });
    }
    ~ShownBoxes() { clearMessageBoxHandler(); }
};

// A host's own crash handler that recovers, so that one process can crash twice.
sigjmp_buf g_hostRecovery;
int g_hostCalls = 0;
void hostHandler(int, siginfo_t*, void*)
{
    ++g_hostCalls;
    siglongjmp(g_hostRecovery, 1);
}

class CrashHandlerTest : public ::testing::Test {
protected:
    void TearDown() override { CrashHandler::uninstall(); }
    vt::test::TempHome home;
};

} // namespace

// A crash inside guarded dispatch leaves a record naming the crashing function, writes one
// line to the standard error stream and still ends the process with the signal; the next
// start tells the user once.
TEST_F(CrashHandlerTest, GuardedCrashLeavesARecordAndANoticeForTheNextStart)
{
    EXPECT_EXIT(
        {
            CrashHandler::install("Vellatone 7", kCrashDumpMini);
            crashInLibrary(true);
        },
        ::testing::KilledBySignal(SIGSEGV), "Vellatone 7: crashed; crash log written to .*-mini\\.ovncrash");

    std::vector<fs::path> written = records(crashFolder(home));
    ASSERT_EQ(written.size(), 1u);
    const std::string record = readText(written[0]);
    EXPECT_NE(record.find("Vellatone 7 crash record\n"), std::string::npos);
    EXPECT_NE(record.find("signal: 11 (SIGSEGV)"), std::string::npos);
    EXPECT_NE(record.find("address: 0x0\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(record, std::regex("VtTestPlugin_x64\\.so\\(vtTestPluginCrash\\+0x[0-9a-f]+\\)")))
        << record;
    // The test program's own frames are named too (it is linked with -rdynamic).
    EXPECT_NE(record.find("crashInLibrary"), std::string::npos);
    size_t map = record.find("\nmemory map:\n");
    ASSERT_NE(map, std::string::npos);
    EXPECT_NE(record.find("VtTestPlugin_x64.so", map), std::string::npos);
    EXPECT_NE(record.find("[stack]", map), std::string::npos);

    // Next start: one notice naming the record, then none.
    ShownBoxes shown;
    ASSERT_TRUE(CrashHandler::install("Vellatone 7", kCrashDumpMini));
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(shown.boxes[0].text, CrashHandler::noticeText("Vellatone 7", written[0].string()));
    EXPECT_EQ(shown.boxes[0].caption, "Vellatone 7");
    EXPECT_EQ(shown.boxes[0].icon, kIconStop);
    EXPECT_NE(shown.boxes[0].text.find("has encountered a major problem"), std::string::npos);
    CrashHandler::uninstall();
    CrashHandler::install("Vellatone 7", kCrashDumpMini);
    EXPECT_EQ(shown.boxes.size(), 1u);
}

// Outside guarded dispatch, and after uninstall, a crash passes straight on: no record.
TEST_F(CrashHandlerTest, UnguardedCrashesAndUninstalledHandlerWriteNothing)
{
    EXPECT_EXIT(
        {
            CrashHandler::install("Vellatone 7", kCrashDumpMini);
            crashInLibrary(false);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(records(crashFolder(home)).empty());

    EXPECT_EXIT(
        {
            CrashHandler::install("Vellatone 7", kCrashDumpMini);
            CrashHandler::uninstall();
            crashInLibrary(true);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_TRUE(records(crashFolder(home)).empty());

    ShownBoxes shown;
    CrashHandler::install("Vellatone 7", kCrashDumpMini);
    EXPECT_TRUE(shown.boxes.empty());
}

// A host handler installed before ours still gets every crash; only the first one is recorded.
TEST_F(CrashHandlerTest, HostHandlerGetsTheCrashAndOnlyTheFirstIsRecorded)
{
    EXPECT_EXIT(
        {
            struct sigaction host{};
            host.sa_sigaction = &hostHandler;
            host.sa_flags = SA_SIGINFO;
            sigemptyset(&host.sa_mask);
            sigaction(SIGSEGV, &host, nullptr);
            CrashHandler::install("Vellatone 7", kCrashDumpMini);
            OVN::UIA::DLL2 library("VtTestPlugin", "Vellatone 7", 1);
            auto crash = reinterpret_cast<CrashFunction>(library.getProcAddress("vtTestPluginCrash"));
            {
                CrashHandler::Guard guard;
                if (sigsetjmp(g_hostRecovery, 1) == 0)
                    crash(nullptr);
                int afterFirst = CrashHandler::state();
                if (sigsetjmp(g_hostRecovery, 1) == 0)
                    crash(nullptr);
                if (afterFirst != CrashHandler::kFired)
                    _exit(4);
            }
            // Uninstalling gives the signal back to the host.
            CrashHandler::uninstall();
            struct sigaction now{};
            sigaction(SIGSEGV, nullptr, &now);
            _exit(g_hostCalls == 2 && now.sa_sigaction == &hostHandler ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "crash log written");
    EXPECT_EQ(records(crashFolder(home)).size(), 1u);
}

// The dump kinds decide the records and the one the notice names; the hook fires once.
TEST_F(CrashHandlerTest, DumpKinds)
{
    struct Case {
        int32_t kinds;
        bool mini, full;
        bool namesFull;
    };
    const Case cases[] = {
        {kCrashDumpMini, true, false, false},
        {kCrashDumpFull, false, true, true},
        {kCrashDumpMini | kCrashDumpFull, true, true, false},
        {0, false, false, false},
    };
    siginfo_t info{};
    info.si_signo = SIGSEGV;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kinds);
        vt::test::TempHome caseHome;
        ShownBoxes shown;
        ASSERT_TRUE(CrashHandler::install("Vellatone 7", c.kinds));
        EXPECT_EQ(CrashHandler::dumpKinds(), c.kinds);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CrashHandler::filter(SIGSEGV, &info, nullptr), 0);
        EXPECT_EQ(CrashHandler::filter(SIGSEGV, &info, nullptr), 0); // fired: nothing more
        std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CrashHandler::state(), CrashHandler::kFired);
        EXPECT_EQ(fs::exists(CrashHandler::miniDumpPath()), c.mini);
        EXPECT_EQ(fs::exists(CrashHandler::fullDumpPath()), c.full);
        EXPECT_EQ(std::count(errorOutput.begin(), errorOutput.end(), '\n'), 1) << errorOutput;
        // The record's name carries the time of the install that wrote it: take it now.
        const std::string named = c.namesFull ? CrashHandler::fullDumpPath() : CrashHandler::miniDumpPath();
        CrashHandler::uninstall();
        CrashHandler::install("Vellatone 7", c.kinds);
        if (!c.mini && !c.full) {
            EXPECT_NE(errorOutput.find("no crash log could be written"), std::string::npos);
            EXPECT_TRUE(shown.boxes.empty());
        } else {
            ASSERT_EQ(shown.boxes.size(), 1u);
            EXPECT_NE(shown.boxes[0].text.find(named), std::string::npos);
        }
        CrashHandler::uninstall();
    }
    EXPECT_FALSE(CrashHandler::writeDump("/tmp/never", 3, SIGSEGV, &info));
}

// Names are fixed at the first installation: the local time in the user's short date and
// 24-hour time (as date(1) prints them), with characters that are unsafe in file names
// replaced; re-arming keeps them.
TEST_F(CrashHandlerTest, NamesAndReinstallation)
{
    auto dateText = [] {
        FILE* pipe = popen("date '+%x %H:%M:%S'", "r");
        char buffer[128] = {};
        size_t got = pipe ? fread(buffer, 1, sizeof buffer - 1, pipe) : 0;
        if (pipe)
            pclose(pipe);
        std::string text(buffer, got);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        for (char& c : text)
            if (std::string("\\/:*?\"<>|").find(c) != std::string::npos)
                c = '_';
        return text;
    };
    std::string before = dateText();
    ASSERT_TRUE(CrashHandler::install("Vellatone 7", kCrashDumpMini));
    std::string after = dateText();
    std::string name = fs::path(CrashHandler::miniDumpPath()).filename().string();
    EXPECT_TRUE(name == before + " - Vellatone 7-mini.ovncrash" || name == after + " - Vellatone 7-mini.ovncrash")
        << name;
    EXPECT_EQ(fs::path(CrashHandler::fullDumpPath()).filename().string(),
              name.substr(0, name.size() - 14) + "-full.ovncrash");
    EXPECT_EQ(fs::path(CrashHandler::crashLogFolder()), crashFolder(home));
    EXPECT_TRUE(fs::is_directory(crashFolder(home)));

    EXPECT_TRUE(CrashHandler::install("Other", kCrashDumpFull));
    EXPECT_EQ(CrashHandler::caption(), "Vellatone 7");
    EXPECT_EQ(CrashHandler::dumpKinds(), kCrashDumpMini);
    siginfo_t info{};
    CrashHandler::filter(SIGSEGV, &info, nullptr);
    EXPECT_EQ(CrashHandler::state(), CrashHandler::kFired);
    EXPECT_TRUE(CrashHandler::install("Other", kCrashDumpFull)); // re-arms with the same texts
    EXPECT_EQ(CrashHandler::state(), CrashHandler::kArmed);
    EXPECT_EQ(CrashHandler::caption(), "Vellatone 7");
    EXPECT_EQ(CrashHandler::uninstall(), CrashHandler::kArmed);
    EXPECT_EQ(CrashHandler::uninstall(), CrashHandler::kNotInstalled);
}

// A crash-log folder that cannot be made under Documents goes to the temporary folder; when
// that fails too the handler stays off, and start-up goes on.
TEST_F(CrashHandlerTest, FolderFallbacks)
{
    fs::path blocked = home.path() / "blocked";
    std::ofstream(blocked) << "a file, not a folder";
    fs::path temporary = home.path() / "tmp";
    fs::create_directories(temporary);
    home.environment().set("HOME", blocked.string());
    home.environment().set("TMPDIR", temporary.string());
    ASSERT_TRUE(CrashHandler::install("Vellatone 7", kCrashDumpMini));
    EXPECT_EQ(fs::path(CrashHandler::crashLogFolder()), temporary / "Orvanne/Vellatone 7/Crashlogs");
    CrashHandler::uninstall();

    home.environment().set("TMPDIR", (blocked / "sub").string());
    EXPECT_FALSE(CrashHandler::install("Vellatone 7", kCrashDumpMini));
    EXPECT_EQ(CrashHandler::state(), CrashHandler::kNotInstalled);
    EXPECT_FALSE(sys::os::crashSignalsInstalled());
}
