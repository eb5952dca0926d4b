#pragma once
// A stream that carries its own resource storage (closed until its owner opens it).
// Single-threaded.

#include "platform/ResourceStorage.h"
#include "platform/Stream.h"

namespace OVN::GP {

class ResourceStream : public Stream {
public:
    ResourceStream() { setStorage(&m_resource); }
    ~ResourceStream() override = default;
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;

    ResourceStorage& resource() { return m_resource; }

private:
    ResourceStorage m_resource;
};

} // namespace OVN::GP
