#pragma once
// A modal message box with a button set, a default button and an icon. The window framework
// installs the process-wide handler that shows it; without one, the caption and text go to the
// standard error stream and the preselected button is the answer (the requested default when
// the set has it, else the set's first button). Any thread; the handler runs on the caller's.

#include <cstddef>
#include <functional>
#include <string>

namespace OVN::GP {

enum MessageBoxButtons : int {
    kButtonsOk = 0,
    kButtonsOkCancel = 1,
    kButtonsYesNo = 2,
    kButtonsYesNoCancel = 3,
    kButtonsRetryCancel = 4,
    kButtonsAbortRetryIgnore = 5,
};

enum MessageBoxButton : int {
    kButtonOk = 0,
    kButtonCancel = 1,
    kButtonYes = 2,
    kButtonNo = 3,
    kButtonAbort = 4,
    kButtonRetry = 5,
    kButtonIgnore = 6,
    kButtonNone = 7,
};

enum MessageBoxIcon : int {
    kIconNone = 0,
    kIconStop = 1,
    kIconExclamation = 2,
    kIconQuestion = 3,
    kIconInformation = 4,
};

// (text, button set, default button, icon, caption) -> pressed button
using MessageBoxHandler = std::function<int(const std::string&, int, int, int, const std::string&)>;

int showMessageBox(const char* text, size_t length, int buttonSet, int defaultButton, int icon, const char* caption);
void setMessageBoxHandler(const MessageBoxHandler& handler);
void clearMessageBoxHandler();

} // namespace OVN::GP
