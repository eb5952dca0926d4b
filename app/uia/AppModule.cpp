#include "app/uia/AppModule.h"

#include "app/uia/IApplication.h"
#include "platform/Language.h"
#include "platform/registry/Registry.h"

namespace OVN::UIA {

namespace {
// Set by the first constructor; later modules do not replace it and nothing clears it.
AppModule* g_globalModule = nullptr;
} // namespace

AppModule::AppModule() {
    if (g_globalModule == nullptr)
        g_globalModule = this;
}

AppModule::~AppModule() { releaseApplication(); }

std::string AppModule::localeName(bool stored) {
    std::string name;
    if (stored)
        OVN::GP::Registry::getString("Locale", "", name, OVN::GP::Registry::UserThenMachine);
    return name;
}

bool AppModule::launch() {
    const std::string locale = localeName(useStoredLocale());
    OVN::GP::setLanguage(locale.c_str());
    m_started = start();
    return m_started;
}

bool AppModule::setApplication(IApplication* application) {
    if (m_application != nullptr)
        return false;
    m_application = application;
    application->setModule(this);
    if (application->init())
        return true;
    application->deinit(false);
    return false;
}

void AppModule::releaseApplication() {
    if (m_application == nullptr)
        return;
    IApplication* application = m_application;
    application->deinit(m_started);
    application->setModule(nullptr);
    m_application = nullptr;
    delete application;
}

AppModule* AppModule::instance() { return g_globalModule; }

bool startApplicationModule() {
    AppModule* module = AppModule::instance();
    return module != nullptr && module->launch();
}

void stopApplicationModule() {
    if (AppModule* module = AppModule::instance())
        module->stop(module->started());
}

} // namespace OVN::UIA
