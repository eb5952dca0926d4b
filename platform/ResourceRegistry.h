#pragma once
// Process-wide table of embedded byte blocks found by name: the fallback for resources that
// no module carries. Names are interned for the rest of the process. Any thread; every
// operation takes the registry's lock.

#include <cstddef>
#include <cstdint>

namespace OVN::GP {

struct ResourceBlock {
    const void* data = nullptr;
    uint64_t size = 0;
};

class ResourceRegistry {
public:
    // Throws std::runtime_error("resource not found") when no block has the name.
    static ResourceBlock find(const char* name, size_t length);

    // Adds a block under a name, replacing an earlier one. The bytes are not copied and
    // must outlive every reader.
    static void add(const char* name, size_t length, const void* data, uint64_t size);
};

} // namespace OVN::GP
