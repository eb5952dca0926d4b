#include "platform/ModulePath.h"

#include "sys/os/Module.h"

namespace OVN::GP {

namespace {

// An address inside this module: this translation unit's own code.
const void* ownAddress() { return reinterpret_cast<const void*>(&modulePath); }

std::filesystem::path findModulePath() noexcept
{
    try {
        return std::filesystem::path(sys::os::moduleFileContaining(ownAddress()));
    } catch (...) {
        return {};
    }
}

} // namespace

void* moduleHandle()
{
    static void* const handle = sys::os::moduleHandleContaining(ownAddress());
    return handle;
}

const std::filesystem::path& modulePath()
{
    static const std::filesystem::path path = findModulePath();
    return path;
}

} // namespace OVN::GP
