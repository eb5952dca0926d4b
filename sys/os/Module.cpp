#include "sys/os/Module.h"

#include <climits>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <unistd.h>

#ifndef VT_INSTALL_PREFIX
#define VT_INSTALL_PREFIX "/usr/local"
#endif

namespace sys::os {

namespace {

std::string executableFile()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

} // namespace

std::string moduleFileContaining(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    // The main program's entry carries no name of its own (the loader reports argv[0]).
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0')
        return executableFile();
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(map->l_name, error);
    if (error)
        return {};
    return file.lexically_normal().string();
}

void* moduleHandleContaining(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0')
        return dlopen(nullptr, RTLD_LAZY);
    // RTLD_NOLOAD: only a handle to the loaded copy, never a second load.
    return dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
}

void* openLibrary(const std::string& path, std::string* error)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) {
        const char* reason = dlerror();
        *error = reason != nullptr ? reason : "unknown error";
    }
    return handle;
}

void* librarySymbol(void* handle, const char* name)
{
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

void closeLibrary(void* handle)
{
    if (handle != nullptr)
        dlclose(handle);
}

std::string installPrefix() { return VT_INSTALL_PREFIX; }

} // namespace sys::os
