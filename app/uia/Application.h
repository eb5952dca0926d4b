#pragma once
// The base of the application object: the event target of last resort with the quit
// protocol, the name and version of the hosting program, and the quit-requested flag that
// background work checks before it runs. The window framework's timers, queued calls and
// native windows are not part of this build. User-interface thread; isQuitting from any
// thread.

#include "app/uia/IApplication.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace OVN::UIA {

class Application : public IApplication {
public:
    // Events and commands the base handles.
    static constexpr uint32_t kCommandEvent = 1200;
    static constexpr uint32_t kQuitQueryEvent = 10002;
    static constexpr int32_t kQuitCommand = 30002;

    Application() = default;
    ~Application() override = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Passes the event on through routeEvent.
    virtual bool handleEvent(uint32_t id, void* parameter, intptr_t extra);
    // The quit protocol: only the command event carrying the quit command is handled; the
    // application asks itself (the quit query, a bool that a derived class may set to false)
    // and, when allowed, sets the quit-requested flag. Handled whether or not it was refused.
    virtual bool onEvent(uint32_t id, void* parameter, intptr_t extra);
    virtual std::string hostName() const { return "Standalone"; }
    virtual std::string hostVersion() const { return {}; }

    // IApplication.
    void setModule(AppModule* module) override { m_module = module; }
    bool init() override { return true; }
    void deinit(bool /*started*/) override {}
    // Sets the quit-requested flag (there is no main window to close).
    bool quit() override;

    bool isQuitting() const { return m_quitRequested.load(std::memory_order_acquire); }
    AppModule* module() const { return m_module; }

    // The application attached to the global application module, or null.
    static Application* instance();

protected:
    virtual bool routeEvent(uint32_t id, void* parameter, intptr_t extra) { return onEvent(id, parameter, extra); }

private:
    AppModule* m_module = nullptr;
    std::atomic<bool> m_quitRequested{false};
};

} // namespace OVN::UIA
