#include "app/VellatoneApp.h"

#include "aax/VellatonePlugIn.h"
#include "app/ContentFolders.h"
#include "app/HiddenSwitchInit.h"
#include "app/uia/HostKind.h"
#include "components/cabinets/ControlRoomCabinetSet.h"
#include "engine/instrument/VellatoneInstrument.h"
#include "platform/registry/HiddenSwitches.h"
#include "platform/registry/Registry.h"
#include "sound/presets/VT4BrowserManager.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace OVN::VLTR::APP {

namespace {
constexpr int kHostKindAAX = 8;
}

VellatoneApp::VellatoneApp() {
    OVN::UIA::setHostKind(kHostKindAAX);
    OVN::AB::ApplicationRequests::install(this);
    OVN::VLTR::AUDIO::VellatoneInstrument::setServices(this);
}

VellatoneApp::~VellatoneApp()
{
    OVN::VLTR::AUDIO::VellatoneInstrument::setServices(nullptr);
    OVN::AB::ApplicationRequests::remove(this);
}

std::string VellatoneApp::rackPresetsFolder()
{
    try {
        return userRackPresetsFolder().string();
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
}

std::string VellatoneApp::componentPresetsFolder()
{
    try {
        return userComponentPresetsFolder().string();
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
}

std::unique_ptr<OVN::VLTR::AUDIO::BrowserManager> VellatoneApp::newBrowserManager(const std::string& rackPresetsFolder,
                                                                                const std::string& componentPresetsFolder)
{
    auto manager = std::make_unique<OVN::PM::MGR::VT4BrowserManager>(rackPresetsFolder, componentPresetsFolder);
    try {
        manager->setFactoryRackPresetsFolder(factoryRackPresetsFolder().string());
    } catch (const std::filesystem::filesystem_error&) {
        // Without a factory folder the manager finds rack presets in the user folder only.
    }
    return manager;
}

bool VellatoneApp::isTestAutomationOn() { return OVN::GP::HiddenSwitches::isOn(OVN::GP::TestAutomationSwitch); }

bool VellatoneApp::init() {
    initHiddenSwitches();
    // The cabinet and microphone model lists; registering them again adds nothing.
    OVN::DSP::registerCabinetModelLists();

    bool openGL = false;
    OVN::GP::Registry::getBool("OpenGL", false, openGL, OVN::GP::Registry::UserThenMachine);
    m_openGL = openGL;
    if (openGL)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);

    const bool initialized = Application::init();
    if (!initialized)
        return false;
    VellatonePlugIn::registerChannelConfigurations();
    return initialized;
}

void VellatoneApp::deinit(bool started) { Application::deinit(started); }

bool VellatoneApp::onEvent(uint32_t id, void* parameter, intptr_t extra) {
    if (id == kCreateEditor && parameter != nullptr) {
        auto* request = static_cast<EditorRequest*>(parameter);
        request->editor = createEditor(request->instrument);
        return true;
    }
    if (id == kCreatePlugIn && parameter != nullptr) {
        // A plug-in whose engine does not start is not handed out.
        auto* request = static_cast<PlugInRequest*>(parameter);
        request->plugIn = VellatonePlugIn::createEngine(request->configuration);
        return request->plugIn != nullptr;
    }
    return Application::onEvent(id, parameter, extra);
}

void* VellatoneApp::createEditor(OVN::AB::IInstrument* /*instrument*/) { return nullptr; }

} // namespace OVN::VLTR::APP
