#include "app/uia/Application.h"

#include "app/uia/AppModule.h"

namespace OVN::UIA {

bool Application::handleEvent(uint32_t id, void* parameter, intptr_t extra) { return routeEvent(id, parameter, extra); }

bool Application::onEvent(uint32_t id, void* parameter, intptr_t /*extra*/) {
    if (id != kCommandEvent || parameter == nullptr || *static_cast<const int32_t*>(parameter) != kQuitCommand)
        return false;
    bool allowed = true;
    onEvent(kQuitQueryEvent, &allowed, 0);
    if (allowed)
        m_quitRequested.store(true, std::memory_order_release);
    return true;
}

bool Application::quit() {
    m_quitRequested.store(true, std::memory_order_release);
    return true;
}

Application* Application::instance() {
    AppModule* module = AppModule::instance();
    return module != nullptr ? dynamic_cast<Application*>(module->application()) : nullptr;
}

} // namespace OVN::UIA
