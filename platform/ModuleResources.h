#pragma once
// The resources a loaded module carries: byte blocks keyed by type and name, compiled into the
// module by cmake/VtResources.cmake and registered by a static object of that module when it
// loads (and removed when it unloads). Any thread; lookups and registrations take one lock.

#include <cstddef>
#include <cstdint>

namespace OVN::GP {

// A loaded module (the executable or a shared object), identified by its load address.
using ModuleHandle = const void*;

// One resource of a generated table. Names may be numeric ids written as "#123".
struct ResourceEntry {
    const char* type;
    const char* name;
    const unsigned char* data;
    uint64_t size;
};

class ModuleResources {
public:
    // The module whose image holds address; null when the address belongs to no module.
    static ModuleHandle moduleContaining(const void* address);

    // Adds a table to the module that holds it. The entries and their bytes must outlive
    // the registration.
    static void registerTable(const ResourceEntry* entries, size_t count);
    static void unregisterTable(const ResourceEntry* entries);

    // The bytes of the resource (type, name) in module; false when the module carries none.
    static bool find(ModuleHandle module, const char* name, const char* type, const unsigned char*& data,
                     uint64_t& size);
};

// Registers a table for the lifetime of a static object of the module that holds it.
class ResourceTableRegistration {
public:
    ResourceTableRegistration(const ResourceEntry* entries, size_t count) : m_entries(entries)
    {
        ModuleResources::registerTable(entries, count);
    }
    ~ResourceTableRegistration() { ModuleResources::unregisterTable(m_entries); }
    ResourceTableRegistration(const ResourceTableRegistration&) = delete;
    ResourceTableRegistration& operator=(const ResourceTableRegistration&) = delete;

private:
    const ResourceEntry* m_entries;
};

} // namespace OVN::GP
