#pragma once
// The plug-in module's application object: one per process while the module runs. It brings
// up what every plug-in instance shares (hidden switches, cabinet model lists, the graphics
// setting, the channel configurations) and answers the host binding's two requests: create a
// started plug-in engine with its instrument, and create an editor. User-interface thread.

#include "aax/ApplicationRequests.h"
#include "app/uia/Application.h"
#include "engine/instrument/BrowserManager.h"

#include <string>

namespace OVN::VLTR::APP {

class VellatoneApp : public OVN::UIA::Application,
                     public OVN::AB::ApplicationRequests,
                     public OVN::VLTR::AUDIO::InstrumentServices {
public:
    // Sets the host kind to AAX and makes itself the binding's application and the
    // instruments' services.
    VellatoneApp();
    ~VellatoneApp() override;

    bool init() override;
    void deinit(bool started) override;
    bool onEvent(uint32_t id, void* parameter, intptr_t extra) override;
    std::string hostName() const override { return "Pro Tools"; }

    // ApplicationRequests: the binding's requests arrive as events.
    bool handleRequest(uint32_t code, void* record) override { return handleEvent(code, record, 0); }

    // InstrumentServices: the user's preset folders, the test-automation switch and the quit
    // request, and the preset browser manager of each instrument.
    std::string rackPresetsFolder() override;
    std::string componentPresetsFolder() override;
    bool isTestAutomationOn() override;
    std::unique_ptr<OVN::VLTR::AUDIO::BrowserManager> newBrowserManager(const std::string& rackPresetsFolder,
                                                                        const std::string& componentPresetsFolder) override;
    bool isApplicationQuitting() override { return isQuitting(); }

    // The editor of an instrument; none in this build (the user interface is not part of it).
    void* createEditor(OVN::AB::IInstrument* instrument);

    // Whether the "OpenGL" setting asked for OpenGL as Qt Quick's graphics interface.
    bool openGLSelected() const { return m_openGL; }

private:
    bool m_openGL = false;
};

} // namespace OVN::VLTR::APP
