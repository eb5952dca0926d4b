#pragma once
// A read-only storage over a resource carried by a module or, failing that, over a block of
// the embedded-resource registry. The bytes belong to their owner and are never copied.
// Single-threaded, like every storage.

#include "platform/IStorage.h"
#include "platform/ModuleResources.h"

#include <memory>

namespace OVN::GP {

class MemoryStorage;

class ResourceStorage : public IStorage {
public:
    ResourceStorage();
    ~ResourceStorage() override;
    ResourceStorage(const ResourceStorage&) = delete;
    ResourceStorage& operator=(const ResourceStorage&) = delete;

    // The resource (type, name) of module; a resource the module lacks is looked up by name
    // in the registry. Expects a closed storage.
    bool open(ModuleHandle module, const char* name, const char* type);
    // The registry's block of that name; a missing name is reported on standard error.
    bool openFromRegistry(const char* name);

    uint64_t read(void* destination, uint64_t count) override;
    // Refused: the bytes belong to the module or the registry (state 3, returns 0).
    uint64_t write(const void* source, uint64_t count) override;
    int64_t tell() override;
    void seek(int64_t offset, int32_t origin) override;
    int64_t remaining() override;

private:
    void openOver(const void* data, uint64_t size);

    std::unique_ptr<MemoryStorage> m_inner;
};

} // namespace OVN::GP
