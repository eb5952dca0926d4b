#include "app/VellatoneAppModule.h"

#include "app/FileKinds.h"
#include "app/VellatoneApp.h"
#include "platform/CrashHandler.h"
#include "platform/Init.h"
#include "platform/Language.h"
#include "platform/registry/Registry.h"
#include "platform/xml/XmlLibrary.h"

#include <cstdint>

namespace OVN::VLTR::APP {

namespace {

constexpr const char* kProductName = "Vellatone 7";
bool g_librariesInitialized = false;
// Whether this module started the XML library (a host process may have started it before).
bool g_xmlStartedHere = false;

uint32_t creatorCode() {
    const char* c = VellatoneAppModule::kCreatorCode;
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

} // namespace

bool VellatoneAppModule::start() {
    // Neither result stops the start: the application is created in any case.
    initLibraries(false);
    prepareTempFolder();
    setApplication(new VellatoneApp);
    return true;
}

void VellatoneAppModule::stop(bool /*started*/) {
    releaseApplication();
    cleanTempFolder();
    deinitLibraries();
}

bool VellatoneAppModule::initLibraries(bool setLanguage) {
    if (g_librariesInitialized)
        return false;
    if (setLanguage)
        OVN::GP::setLanguage("");
    const bool files = registerFileTypes();
    const bool windowing = initWindowing();
    bool xml = true;
    if (!OVN::XML::isInitialized()) {
        xml = OVN::XML::initialize();
        g_xmlStartedHere = xml;
    }
    const bool extra = initExtraLibraries();
    const bool media = initMedia();
    OVN::GP::installCrashHandler(kProductName, 1);
    g_librariesInitialized = true;
    return files && windowing && xml && extra && media;
}

void VellatoneAppModule::deinitLibraries() {
    if (!g_librariesInitialized)
        return;
    OVN::GP::removeCrashHandler();
    deinitExtraLibraries();
    if (g_xmlStartedHere)
        OVN::XML::terminate();
    g_xmlStartedHere = false;
    deinitWindowing();
    unregisterFileTypes();
    g_librariesInitialized = false;
}

bool VellatoneAppModule::registerFileTypes() {
    const bool platform = OVN::GP::initialize(creatorCode(), kProductName);
    const bool registry = OVN::GP::Registry::initialize(kProductName);
    registerFileKinds();
    return platform && registry;
}

void VellatoneAppModule::unregisterFileTypes() {
    unregisterFileKinds();
    OVN::GP::Registry::shutdown();
    OVN::GP::terminate();
}

bool VellatoneAppModule::librariesInitialized() { return g_librariesInitialized; }

} // namespace OVN::VLTR::APP
