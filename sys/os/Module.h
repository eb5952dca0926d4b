#pragma once
// The running module (the shared object or executable that holds a given address) and the
// loading of other libraries: dladdr, dlopen, dlsym. Any thread.

#include <string>

namespace sys::os {

// Absolute path of the file of the module that holds address; empty when the address lies in
// no loaded module.
std::string moduleFileContaining(const void* address);

// Handle of the module that holds address, its reference count raised by one (released with
// closeLibrary); null when the address lies in no loaded module.
void* moduleHandleContaining(const void* address);

// Loads the library at path with every symbol bound now and kept local to it. Null on failure,
// with the loader's reason in *error when error is given.
void* openLibrary(const std::string& path, std::string* error = nullptr);
void* librarySymbol(void* handle, const char* name);
void closeLibrary(void* handle);

// The prefix the build was configured to install into (for example /usr/local).
std::string installPrefix();

} // namespace sys::os
