#include "platform/MessageBox.h"

#include "platform/ApplicationIdentity.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace OVN::GP {

namespace {

// The process-wide handler slot. The handler is shared so that a box being shown keeps its
// handler alive while another thread clears or replaces the slot; the lock is never held
// while a box is open (the box is modal and may take minutes, or call back in here).
struct HandlerSlot {
    std::mutex lock;
    std::shared_ptr<const MessageBoxHandler> handler;
};

// Never destroyed: a box may still be asked for from destructors that run at exit.
HandlerSlot& slot()
{
    alignas(HandlerSlot) static unsigned char storage[sizeof(HandlerSlot)];
    static HandlerSlot* instance = new (storage) HandlerSlot;
    return *instance;
}

std::shared_ptr<const MessageBoxHandler> currentHandler()
{
    HandlerSlot& s = slot();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.handler;
}

// Empties the slot at process exit, so that whatever the handler holds is released while the
// rest of the program is still there.
struct ClearAtExit {
    ClearAtExit() { slot(); }
    ~ClearAtExit() { clearMessageBoxHandler(); }
} clearAtExit;

// The answer a box gives when it is confirmed at once: the preselected button, which is the
// requested default when the set has it, else the set's first button.
int preselectedButton(int buttonSet, int defaultButton)
{
    auto pick = [defaultButton](std::initializer_list<int> buttons) {
        for (int b : buttons) {
            if (b == defaultButton)
                return b;
        }
        return *buttons.begin();
    };
    switch (buttonSet) {
    case kButtonsOkCancel: return pick({kButtonOk, kButtonCancel});
    case kButtonsYesNo: return pick({kButtonYes, kButtonNo});
    case kButtonsYesNoCancel: return pick({kButtonYes, kButtonNo, kButtonCancel});
    case kButtonsRetryCancel: return pick({kButtonRetry, kButtonCancel});
    case kButtonsAbortRetryIgnore: return pick({kButtonAbort, kButtonRetry, kButtonIgnore});
    default: return kButtonOk;
    }
}

} // namespace

int showMessageBox(const char* text, size_t length, int buttonSet, int defaultButton, int icon, const char* caption)
{
    const std::string body = text != nullptr ? std::string(text, length) : std::string();

    if (const auto handler = currentHandler()) {
        return (*handler)(body, buttonSet, defaultButton, icon, caption != nullptr ? std::string(caption) : std::string());
    }

    // No user interface: nobody can press a button, so report on the standard error stream and
    // answer as if the preselected button had been pressed. One write keeps the report whole.
    std::string report = caption != nullptr ? std::string(caption) : std::string(applicationName());
    report += ": ";
    report += body;
    report += '\n';
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    return preselectedButton(buttonSet, defaultButton);
}

void setMessageBoxHandler(const MessageBoxHandler& handler)
{
    // An empty function object leaves the slot empty, as if none had been set.
    auto copy = handler ? std::make_shared<const MessageBoxHandler>(handler) : nullptr;
    std::shared_ptr<const MessageBoxHandler> previous;
    {
        HandlerSlot& s = slot();
        std::lock_guard<std::mutex> guard(s.lock);
        previous = std::exchange(s.handler, std::move(copy));
    }
    // The earlier handler is destroyed here, outside the lock (unless a box still uses it).
}

void clearMessageBoxHandler()
{
    std::shared_ptr<const MessageBoxHandler> previous;
    {
        HandlerSlot& s = slot();
        std::lock_guard<std::mutex> guard(s.lock);
        previous = std::move(s.handler);
        s.handler.reset();
    }
}

} // namespace OVN::GP
