#include "platform/detail/SystemRoot.h"

#include <cstdlib>

namespace OVN::GP::detail {

std::filesystem::path systemRoot()
{
    const char* root = std::getenv(kSystemRootVariable);
    return (root && root[0] == '/') ? std::filesystem::path(root) : std::filesystem::path("/");
}

std::filesystem::path systemPath(const char* relative) { return systemRoot() / relative; }

} // namespace OVN::GP::detail
