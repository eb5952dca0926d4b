#pragma once
// Starts and stops the whole module around the host's balanced start-up and shut-down calls:
// only the first start creates the Qt application and starts the application module, only the
// last shut-down tears them down. Host thread that loads the module; never concurrent.

#include <cstdint>
#include <functional>

namespace OVN::AB {

class ModuleStartup {
public:
    using StartFunction = std::function<bool()>;
    using StopFunction = std::function<void(bool started)>;

    // True when the module runs (now or already); false leaves the count at 0.
    static bool startup();
    // One start fewer; at 0 the start object goes (with the Qt application it made) and the
    // application module stops.
    static void shutdown();
    static int32_t startCount();
    // The application module's start and stop (none installed: no start succeeds).
    static void setApplicationModule(StartFunction start, StopFunction stop);
    // Deletes an installed start object (module unload).
    static void release();
};

} // namespace OVN::AB
