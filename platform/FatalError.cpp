#include "platform/FatalError.h"

#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace OVN::GP {

namespace {

// Texts longer than this, or with bytes outside ASCII, are left out of the report: they are
// more likely garbage from a broken state than a readable message.
constexpr size_t kMaxReportedText = 1024;
constexpr size_t kReportBufferSize = 1024;

// Starts at 1; each report takes one. Only the caller that took it from above 0 reports.
std::atomic<int> reportGuard{1};

// Set on the thread that is reporting, so that a fatal error raised from inside its own box
// ends the process instead of waiting for a report that can then never finish.
thread_local bool reportingOnThisThread = false;

const char* usableText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = strnlen(text, kMaxReportedText);
    if (length >= kMaxReportedText)
        return nullptr;
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return nullptr;
    }
    return text;
}

[[noreturn]] void endProcess()
{
    std::fflush(nullptr);
    _exit(1);
}

[[noreturn]] void stopThisThread()
{
    for (;;)
        pause();
}

} // namespace

void fatalError(const char* sourceFile, int line, const char* message)
{
    const char* file = usableText(sourceFile);
    const char* text = usableText(message);

    if (reportingOnThisThread)
        endProcess();

    const int previous = reportGuard.fetch_sub(1);
    if (previous <= 0) {
        // Another thread is reporting; it ends the process when its box is closed.
        reportGuard.fetch_add(1);
        stopThisThread();
    }
    reportingOnThisThread = true;

    char report[kReportBufferSize];
    const char* fileText = file != nullptr ? file : "(null)";
    int written = text != nullptr ? std::snprintf(report, sizeof report, "Error %s:%d\n\n%s", fileText, line, text)
                                  : std::snprintf(report, sizeof report, "Error %s:%d", fileText, line);
    size_t length = 0;
    if (written > 0)
        length = static_cast<size_t>(written) < sizeof report ? static_cast<size_t>(written) : sizeof report - 1;
    else
        report[0] = '\0';

    showMessageBox(report, length, kButtonsOk, kButtonNone, kIconNone, nullptr);
    endProcess();
}

} // namespace OVN::GP
