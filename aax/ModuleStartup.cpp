#include "aax/ModuleStartup.h"

#include "aax/ModuleStartObject.h"
#include "aax/ProductInfo.h"

#include <memory>

namespace OVN::AB {

namespace {

int32_t g_startCount = 0;
bool g_applicationStarted = false;

// Installed by the module when it is loaded; without an application module no start succeeds.
ModuleStartup::StartFunction& startFunction() {
    static ModuleStartup::StartFunction start;
    return start;
}

ModuleStartup::StopFunction& stopFunction() {
    static ModuleStartup::StopFunction stop;
    return stop;
}

// Deleted at process exit when the host never shut the module down.
std::unique_ptr<ModuleStartObject>& startObject() {
    static std::unique_ptr<ModuleStartObject> object;
    return object;
}

} // namespace

bool ModuleStartup::startup() {
    if (g_startCount > 0) {
        ++g_startCount;
        return true;
    }
    bool started = false;
    auto creator = [&started] {
        const StartFunction& start = startFunction();
        started = start ? start() : false;
    };
    // A start object left by a failed attempt goes first: the Qt application it made would
    // otherwise be deleted under the new object, which found it and made none of its own.
    startObject().reset();
    startObject() = std::make_unique<ModuleStartObject>(creator, ProductInfo::kProductNameUtf16);
    g_applicationStarted = started;
    if (!started)
        return false;
    g_startCount = 1;
    return true;
}

void ModuleStartup::shutdown() {
    if (g_startCount <= 0)
        return;
    if (--g_startCount > 0)
        return;
    std::unique_ptr<ModuleStartObject> object = std::move(startObject());
    object.reset();
    if (const StopFunction& stop = stopFunction())
        stop(g_applicationStarted);
    g_applicationStarted = false;
}

int32_t ModuleStartup::startCount() { return g_startCount; }

void ModuleStartup::setApplicationModule(StartFunction start, StopFunction stop) {
    startFunction() = std::move(start);
    stopFunction() = std::move(stop);
}

void ModuleStartup::release() { startObject().reset(); }

} // namespace OVN::AB
