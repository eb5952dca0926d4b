#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace OVN::GP;

class MessageBoxTest : public testing::Test {
protected:
    void TearDown() override { clearMessageBoxHandler(); }
};

// Without a user interface the box answers with its preselected button: the requested default
// when the set has it, else the set's first button.
TEST_F(MessageBoxTest, WithoutHandlerAnswersThePreselectedButton)
{
    struct Case {
        int set;
        int defaultButton;
        int expected;
    };
    const Case cases[] = {
        {kButtonsOk, kButtonNone, kButtonOk},
        {kButtonsOk, kButtonCancel, kButtonOk},
        {kButtonsOkCancel, kButtonNone, kButtonOk},
        {kButtonsOkCancel, kButtonCancel, kButtonCancel},
        {kButtonsYesNo, kButtonNone, kButtonYes},
        {kButtonsYesNo, kButtonNo, kButtonNo},
        {kButtonsYesNo, kButtonOk, kButtonYes},
        {kButtonsYesNoCancel, kButtonCancel, kButtonCancel},
        {kButtonsYesNoCancel, kButtonNo, kButtonNo},
        {kButtonsRetryCancel, kButtonNone, kButtonRetry},
        {kButtonsRetryCancel, kButtonCancel, kButtonCancel},
        {kButtonsAbortRetryIgnore, kButtonNone, kButtonAbort},
        {kButtonsAbortRetryIgnore, kButtonIgnore, kButtonIgnore},
        {kButtonsAbortRetryIgnore, kButtonRetry, kButtonRetry},
        {6, kButtonCancel, kButtonOk},
        {-1, kButtonYes, kButtonOk},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(showMessageBox("t", 1, c.set, c.defaultButton, kIconNone, "c"), c.expected)
            << "set " << c.set << " default " << c.defaultButton;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(MessageBoxTest, WithoutHandlerReportsCaptionAndTextOnStandardError)
{
    testing::internal::CaptureStderr();
    showMessageBox("Disk full.\nRetry?ignored", 17, kButtonsRetryCancel, kButtonNone, kIconStop, "Saving");
    showMessageBox("no caption", 10, kButtonsOk, kButtonNone, kIconNone, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Saving: Disk full.\nRetry?\nOrvanne: no caption\n");
}

TEST_F(MessageBoxTest, HandlerReceivesTheArgumentsAndItsAnswerIsReturned)
{
    std::string seenText, seenCaption;
    int seenSet = -1, seenDefault = -1, seenIcon = -1;
    setMessageBoxHandler([&](const std::string& text, int set, int def, int icon, const std::string& caption) {
        seenText = text;
        seenSet = set;
        seenDefault = def;
        seenIcon = icon;
        seenCaption = caption;
        return kButtonRetry;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(showMessageBox("abcdef", 3, kButtonsYesNoCancel, kButtonCancel, kIconQuestion, "Cap"), kButtonRetry);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a handler replaces the fallback report";
    EXPECT_EQ(seenText, "abc");
    EXPECT_EQ(seenSet, kButtonsYesNoCancel);
    EXPECT_EQ(seenDefault, kButtonCancel);
    EXPECT_EQ(seenIcon, kIconQuestion);
    EXPECT_EQ(seenCaption, "Cap");

    // A null caption reaches the handler as an empty one: the handler shows no title.
    showMessageBox("x", 1, kButtonsOk, kButtonNone, kIconNone, nullptr);
    EXPECT_EQ(seenCaption, "");
}

TEST_F(MessageBoxTest, SetReplacesAndClearRestoresTheFallback)
{
    setMessageBoxHandler([](const std::string&, int, int, int, const std::string&) { return 1; });
    setMessageBoxHandler([](const std::string&, int, int, int, const std::string&) { return 6; });
    EXPECT_EQ(showMessageBox("x", 1, kButtonsOk, kButtonNone, kIconNone, nullptr), 6);

    clearMessageBoxHandler();
    testing::internal::CaptureStderr();
    EXPECT_EQ(showMessageBox("x", 1, kButtonsOk, kButtonNone, kIconNone, nullptr), kButtonOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Orvanne: x\n");

    // An empty function object counts as no handler.
    setMessageBoxHandler(MessageBoxHandler());
    testing::internal::CaptureStderr();
    EXPECT_EQ(showMessageBox("y", 1, kButtonsYesNo, kButtonNo, kIconNone, nullptr), kButtonNo);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Orvanne: y\n");
}

// A handler may replace or clear itself while its box is open (the window framework shutting
// down from inside a box): the running call keeps its handler alive and nothing deadlocks.
TEST_F(MessageBoxTest, HandlerMayClearItselfWhileShowing)
{
    auto alive = std::make_shared<int>(42);
    std::weak_ptr<int> watch = alive;
    setMessageBoxHandler([alive](const std::string&, int, int, int, const std::string&) {
        clearMessageBoxHandler();
        return *alive;
    });
    alive.reset();
    EXPECT_EQ(showMessageBox("x", 1, kButtonsOk, kButtonNone, kIconNone, nullptr), 42);
    EXPECT_TRUE(watch.expired()) << "the cleared handler is released once its call ends";
}

} // namespace
