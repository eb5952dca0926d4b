#include "platform/Init.h"

#include "platform/DebugLog.h"
#include "platform/DeviceNotificationWindow.h"
#include "platform/FatalError.h"
#include "platform/FileType.h"
#include "platform/ModulePath.h"
#include "platform/VolumeInfo.h"
#include "platform/detail/OperatingSystemStep.h"
#include "platform/registry/ProcessElevation.h"
#include "platform/registry/Registry.h"

#include <atomic>
#include <stdexcept>

namespace OVN::GP {

namespace {

std::atomic<uint32_t> g_operatingSystemMajor{0};
bool g_started = false;

void runStartSteps()
{
    g_operatingSystemMajor = detail::runOperatingSystemStep();
    FileType::registerBuiltInTypes();
    if (!DeviceNotificationWindow::create())
        throw std::runtime_error("the device-notification watcher cannot start");
    VolumeInfo::init();
}

} // namespace

bool initialize(uint32_t applicationCode, const char* applicationName)
{
    if (g_started)
        fatalError("gp/src/Common/Init_GP", 55, nullptr);
    setApplicationIdentity(applicationCode, applicationName);
    try {
        runStartSteps();
    } catch (...) {
        terminate();
        return false;
    }
    startComAndTestElevation();
    g_started = true;
    return true;
}

void terminate()
{
    Registry::shutdown();
    FileType::unregisterAll();
    VolumeInfo::exit();
    DeviceNotificationWindow::destroy();
    stopCom();
    DebugLog::clearChannels();
    g_started = false;
}

uint32_t operatingSystemMajorVersion() { return g_operatingSystemMajor; }

void*& getModuleHandle(void*& handle)
{
    handle = moduleHandle();
    return handle;
}

} // namespace OVN::GP
