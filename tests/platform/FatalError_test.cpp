#include "platform/FatalError.h"
#include "platform/MessageBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using OVN::GP::fatalError;
using testing::AllOf;
using testing::ExitedWithCode;
using testing::HasSubstr;
using testing::Not;

// The box as the child process shows it: its text between markers on the standard error stream.
int echoBox(const std::string& text, int set, int defaultButton, int icon, const std::string& caption)
{
    std::fprintf(stderr, "<<%s>>[%d %d %d '%s']\n", text.c_str(), set, defaultButton, icon, caption.c_str());
    return OVN::GP::kButtonOk;
}

void installEchoBox() { OVN::GP::setMessageBoxHandler(echoBox); }

class FatalErrorDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FatalErrorDeathTest, ShowsFileLineAndMessageThenExitsWithCode1)
{
    EXPECT_EXIT(
        {
            installEchoBox();
            fatalError("x.cpp", 12, "bad");
        },
        ExitedWithCode(1), HasSubstr("<<Error x.cpp:12\n\nbad>>[0 7 0 '']\n"));
}

TEST_F(FatalErrorDeathTest, WithoutUserInterfaceReportsOnStandardError)
{
    EXPECT_EXIT(fatalError("x.cpp", 12, "bad"), ExitedWithCode(1), HasSubstr("Orvanne: Error x.cpp:12\n\nbad\n"));
}

TEST_F(FatalErrorDeathTest, UnusableTextsAreLeftOut)
{
    const std::string longText(1024, 'L');
    struct Case {
        const char* file;
        int line;
        const char* message;
        std::string box;
    };
    const Case cases[] = {
        {"x.cpp", 12, "b\xC3\xA4""d", "<<Error x.cpp:12>>"},
        {"x.cpp", 12, nullptr, "<<Error x.cpp:12>>"},
        {"x.cpp", 12, "", "<<Error x.cpp:12\n\n>>"},
        {"x.cpp", -3, longText.c_str(), "<<Error x.cpp:-3>>"},
        {"d\xC3\xA4t.cpp", 7, "m", "<<Error (null):7\n\nm>>"},
        {longText.c_str(), 7, "m", "<<Error (null):7\n\nm>>"},
        {nullptr, 7, nullptr, "<<Error (null):7>>"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                installEchoBox();
                fatalError(c.file, c.line, c.message);
            },
            ExitedWithCode(1), HasSubstr(c.box));
    }
}

TEST_F(FatalErrorDeathTest, ReportIsCutTo1023Characters)
{
    const std::string message(1023, 'm');
    EXPECT_EXIT(
        {
            installEchoBox();
            fatalError("x.cpp", 12, message.c_str());
        },
        ExitedWithCode(1), HasSubstr("<<Error x.cpp:12\n\n" + std::string(1023 - 16, 'm') + ">>"));
}

TEST_F(FatalErrorDeathTest, PendingStreamOutputIsWrittenBeforeTheEnd)
{
    const std::string path = testing::TempDir() + "/vt_fatal_pending.txt";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            installEchoBox();
            FILE* f = std::fopen(path.c_str(), "w");
            std::fputs("written before the end", f);
            fatalError("x.cpp", 1, "m");
        },
        ExitedWithCode(1), HasSubstr("<<Error x.cpp:1"));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "written before the end");
    std::remove(path.c_str());
}

// While the first box is open, a fatal error on another thread shows nothing and does not
// return; the process ends with the first report.
TEST_F(FatalErrorDeathTest, SecondReportFromAnotherThreadWaitsForTheFirst)
{
    EXPECT_EXIT(
        {
            OVN::GP::setMessageBoxHandler([](const std::string& text, int set, int def, int icon,
                                             const std::string& caption) {
                static std::atomic<bool> started{false};
                echoBox(text, set, def, icon, caption);
                if (!started.exchange(true)) {
                    std::thread([] {
                        fatalError("y.cpp", 2, "second");
                        std::fputs("second report returned\n", stderr);
                    }).detach();
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                return 0;
            });
            fatalError("x.cpp", 1, "first");
        },
        ExitedWithCode(1),
        AllOf(HasSubstr("<<Error x.cpp:1\n\nfirst>>"), Not(HasSubstr("y.cpp")), Not(HasSubstr("returned"))));
}

// A fatal error raised from inside the box's own code cannot wait for that box: the process
// ends at once instead of hanging.
TEST_F(FatalErrorDeathTest, ReportFromInsideTheBoxEndsTheProcess)
{
    EXPECT_EXIT(
        {
            OVN::GP::setMessageBoxHandler([](const std::string& text, int, int, int, const std::string&) {
                std::fprintf(stderr, "<<%s>>\n", text.c_str());
                fatalError("z.cpp", 3, "inside");
                return 0;
            });
            fatalError("x.cpp", 1, "first");
        },
        ExitedWithCode(1), AllOf(HasSubstr("<<Error x.cpp:1\n\nfirst>>"), Not(HasSubstr("z.cpp"))));
}

} // namespace
