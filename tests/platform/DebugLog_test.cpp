#include "platform/DebugLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using OVN::GP::DebugLog;

std::string capture(void (*action)())
{
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

TEST(DebugLog, ChannelIsOnOnlyWhenUnnamedOrPlus)
{
    const std::pair<const char*, bool> cases[] = {
        {nullptr, true},   {"", true},       {"+Net", true},  {"+", true},
        {"-AAX.Parameter.Set", false},       {"OVNS", false}, {"AAX.Parameters.Chunk", false},
        {"-", false},      {" +Net", false},
    };
    for (const auto& [channel, on] : cases)
        EXPECT_EQ(DebugLog::isEnabled(channel), on) << (channel ? channel : "(null)");
}

TEST(DebugLog, WriteFormatsOneLinePerCall)
{
    struct Case {
        const char* channel;
        std::string text;
        std::string expected;
    };
    static const Case cases[] = {
        {"+Net", "hello", "Net: hello\n"},
        {nullptr, "hello", "hello\n"},
        {"", "hello", "hello\n"},
        {"+", "hello", "hello\n"},
        {"++Net", "x", "+Net: x\n"},      // only one sign is dropped
        {"+A.B", "", "A.B: \n"},
        {"+Net", "gr\xC3\xBC\xC3\x9F", "Net: gr\xC3\xBC\xC3\x9F\n"},
        {"-AAX.Parameter.Set", "hello", ""},
        {"OVNS", "hello", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        DebugLog::write(c.channel, c.text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << (c.channel ? c.channel : "(null)");
    }
}

TEST(DebugLog, WriteTakesTheGivenLength)
{
    EXPECT_EQ(capture([] { DebugLog::write("+Net", "hello world", 5); }), "Net: hello\n");
    EXPECT_EQ(capture([] { DebugLog::write("+Net", nullptr); }), "Net: \n");
    EXPECT_EQ(capture([] { DebugLog::clearChannels(); DebugLog::write("+Net", "still on"); }), "Net: still on\n");
}

TEST(DebugLog, DebugPrintFormatsAndCutsAt512Bytes)
{
    EXPECT_EQ(capture([] { OVN::GP::debugPrint("x=%d %s\n", 5, "ok"); }), "x=5 ok\n");
    EXPECT_EQ(capture([] { OVN::GP::debugPrint("%s", std::string(511, 'a').c_str()); }), std::string(511, 'a'));
    // The buffer holds 512 bytes including its terminator.
    EXPECT_EQ(capture([] { OVN::GP::debugPrint("%s|", std::string(600, 'b').c_str()); }), std::string(511, 'b'));
}

} // namespace
