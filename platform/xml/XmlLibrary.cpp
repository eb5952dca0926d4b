#include "platform/xml/XmlLibrary.h"

#include "platform/DebugLog.h"

#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <string>

namespace OVN::XML {

namespace {

bool g_initialized = false;

// The library's own panic handler ends the process. A panic (for example a start-up that
// cannot load its messages or transcoders) becomes an exception instead, so that the
// module reports a failed start and the host stays up.
struct PanicError {
    xercesc::PanicHandler::PanicReasons reason;
};

class ThrowingPanicHandler : public xercesc::PanicHandler {
public:
    void panic(const PanicReasons reason) override { throw PanicError{reason}; }
};

ThrowingPanicHandler g_panicHandler;

} // namespace

bool initialize()
{
    if (g_initialized)
        GP::DebugLog::write("", "XML library initialised twice without terminate");
    try {
        xercesc::XMLPlatformUtils::Initialize("en_US", nullptr, &g_panicHandler);
    } catch (const xercesc::XMLException&) {
        GP::DebugLog::write("", "XML library failed to start");
        return false;
    } catch (const PanicError& error) {
        std::string line = "XML library failed to start: ";
        line += xercesc::PanicHandler::getPanicReasonString(error.reason);
        GP::DebugLog::write("", line.c_str(), line.size());
        return false;
    }
    g_initialized = true;
    return true;
}

bool isInitialized()
{
    return g_initialized;
}

void terminate()
{
    if (!g_initialized)
        return;
    g_initialized = false;
    try {
        xercesc::XMLPlatformUtils::Terminate();
    } catch (...) {
        GP::DebugLog::write("", "XML library failed to stop");
    }
}

} // namespace OVN::XML
