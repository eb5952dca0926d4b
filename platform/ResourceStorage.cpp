#include "platform/ResourceStorage.h"

#include "platform/MemoryStorage.h"
#include "platform/ResourceRegistry.h"

#include <cstring>
#include <exception>
#include <iostream>

namespace OVN::GP {

ResourceStorage::ResourceStorage() = default;
ResourceStorage::~ResourceStorage() = default;

void ResourceStorage::openOver(const void* data, uint64_t size)
{
    m_inner = std::make_unique<MemoryStorage>();
    // The memory storage takes a writable pointer; writes never reach it (see write).
    m_inner->openBuffer(kModeRead, const_cast<void*>(data), size);
    m_mode = kModeRead;
    m_state = kStateGood;
}

bool ResourceStorage::open(ModuleHandle module, const char* name, const char* type)
{
    const unsigned char* data = nullptr;
    uint64_t size = 0;
    if (!ModuleResources::find(module, name, type, data, size))
        return openFromRegistry(name);
    openOver(data, size);
    return true;
}

bool ResourceStorage::openFromRegistry(const char* name)
{
    ResourceBlock block;
    try {
        block = ResourceRegistry::find(name, name == nullptr ? 0 : std::strlen(name));
    } catch (const std::exception&) {
        std::cerr << "cannot resolve resource: " << (name == nullptr ? "" : name) << std::endl;
        return false;
    }
    if (block.data == nullptr)
        return false;
    openOver(block.data, block.size);
    return true;
}

uint64_t ResourceStorage::read(void* destination, uint64_t count)
{
    if (!good() || !m_inner)
        return 0;
    const uint64_t delivered = m_inner->read(destination, count);
    m_state = m_inner->state();
    return delivered;
}

uint64_t ResourceStorage::write(const void*, uint64_t)
{
    m_state = kStateError;
    return 0;
}

int64_t ResourceStorage::tell()
{
    if (m_state == kStateClosed || !m_inner)
        return -1;
    return m_inner->tell();
}

void ResourceStorage::seek(int64_t offset, int32_t origin)
{
    if (m_state == kStateClosed || !m_inner)
        return;
    if (origin == kSeekCurrent && !good())
        return;
    m_inner->seek(offset, origin);
    m_state = m_inner->state();
}

int64_t ResourceStorage::remaining()
{
    if (m_state == kStateClosed || !m_inner)
        return -1;
    const uint64_t size = m_inner->size();
    const uint64_t position = m_inner->position();
    return position >= size ? 0 : static_cast<int64_t>(size - position);
}

} // namespace OVN::GP
