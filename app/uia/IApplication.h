#pragma once
// How an application module drives the application object it owns: attach, initialise,
// de-initialise and ask it to quit. User-interface thread.

namespace OVN::UIA {

class AppModule;

class IApplication {
public:
    virtual ~IApplication() = default;
    // The owning module; null detaches.
    virtual void setModule(AppModule* module) = 0;
    virtual bool init() = 0;
    // Given the module's started flag (false after a failed init).
    virtual void deinit(bool started) = 0;
    virtual bool quit() = 0;
};

} // namespace OVN::UIA
