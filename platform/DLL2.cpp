#include "platform/DLL2.h"

#include "platform/DebugLog.h"
#include "platform/PluginLibrary.h"
#include "sys/os/Module.h"

#include <stdexcept>

namespace OVN::UIA {

DLL2::DLL2(const std::string& baseName, const std::string& subFolder, int32_t selector)
{
    std::filesystem::path path = GP::resolvePluginLibrary(baseName, subFolder, selector);
    if (path.empty())
        throw std::runtime_error("Cannot resolve plugin " + baseName);
    std::string reason;
    m_handle = sys::os::openLibrary(path.string(), &reason);
    if (m_handle == nullptr)
        GP::debugPrint("Cannot load %s: %s", path.c_str(), reason.c_str());
}

DLL2::~DLL2() { sys::os::closeLibrary(m_handle); }

void* DLL2::getProcAddress(const char* name) const { return sys::os::librarySymbol(m_handle, name); }

} // namespace OVN::UIA
