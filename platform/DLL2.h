#pragma once
// A library the plug-in loads at run time, found by the plug-in library search
// (PluginLibrary.h) and unloaded when the object goes. Construct and destroy on one thread;
// symbol lookups from any thread.

#include <cstdint>
#include <string>

namespace OVN::UIA {

class DLL2 {
public:
    // Finds the file of baseName and loads it. Throws std::runtime_error
    // "Cannot resolve plugin <baseName>" when no file is found; a file that cannot be loaded
    // leaves the handle null (the caller's symbol lookups then fail).
    DLL2(const std::string& baseName, const std::string& subFolder, int32_t selector);
    ~DLL2();
    DLL2(const DLL2&) = delete;
    DLL2& operator=(const DLL2&) = delete;

    void* handle() const { return m_handle; }
    // Address of an exported symbol; null when absent or when the library is not loaded.
    void* getProcAddress(const char* name) const;

private:
    void* m_handle = nullptr;
};

} // namespace OVN::UIA
