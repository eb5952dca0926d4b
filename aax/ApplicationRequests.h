#pragma once
// What the AAX binding asks of the running application object: to create the plug-in engine
// of a new instance (with its instrument) and to create an editor. The application installs
// itself when it is created and removes itself when it goes; the binding never links the
// application. Host main thread.

#include "aax/ChannelConfiguration.h"

#include <cstdint>
#include <memory>

namespace OVN::AB {

class IInstrument;
class InterfaceAAX;

class ApplicationRequests {
public:
    // Request codes, as the application object's event handler knows them.
    static constexpr uint32_t kCreateEditor = 101001;
    static constexpr uint32_t kCreatePlugIn = 110001;

    // kCreatePlugIn: the host's channel configuration in, a started engine out (left empty
    // when the application refuses or the engine does not start).
    struct PlugInRequest {
        std::unique_ptr<InterfaceAAX> plugIn;
        ChannelConfiguration configuration;
    };
    // kCreateEditor: the instance's instrument in, the editor out (owned by the binding).
    struct EditorRequest {
        IInstrument* instrument = nullptr;
        void* editor = nullptr;
    };

    virtual ~ApplicationRequests() = default;
    // True when the application handled the request.
    virtual bool handleRequest(uint32_t code, void* record) = 0;

    // The running application's requests, or null.
    static ApplicationRequests* installed();
    static void install(ApplicationRequests* requests);
    // Clears the installed one only when it is this one.
    static void remove(ApplicationRequests* requests);
};

} // namespace OVN::AB
