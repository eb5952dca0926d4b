#pragma once
// A stream that carries its own memory storage (closed until its owner opens it).
// Used by one thread at a time.

#include "platform/MemoryStorage.h"
#include "platform/Stream.h"

namespace OVN::GP {

template <class StreamType>
class MemoryStreamBase : public StreamType {
public:
    MemoryStreamBase() { this->setStorage(&m_memory); }
    ~MemoryStreamBase() override = default;
    MemoryStreamBase(const MemoryStreamBase&) = delete;
    MemoryStreamBase& operator=(const MemoryStreamBase&) = delete;

    MemoryStorage& memory() { return m_memory; }
    const MemoryStorage& memory() const { return m_memory; }

protected:
    MemoryStorage m_memory;
};

class MemoryStream : public MemoryStreamBase<Stream> {
public:
    MemoryStream() = default;
};

} // namespace OVN::GP
