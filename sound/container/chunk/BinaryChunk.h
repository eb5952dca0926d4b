#pragma once
// An opaque byte payload inside an item frame (component states, preset data, pictures): it
// holds its bytes, or a function that produces them at each write, and on reading keeps the
// bytes or hands them to a function of the caller. Its stored form (u32 1, u64 length, bytes)
// is self-delimiting. Used by one thread at a time.

#include "platform/MemoryStream.h"

#include <cstdint>
#include <functional>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class ReadContext;
class WriteContext;

class BinaryChunk {
public:
    // Writes the content to the stream; returns success.
    using Writer = std::function<bool(GP::Stream&)>;
    // Consumes `length` content bytes from the stream; returns success.
    using Reader = std::function<bool(GP::Stream&, uint64_t length)>;

    BinaryChunk();
    // Size and bytes only: no writer, no reader, not external.
    BinaryChunk(const BinaryChunk& other);
    BinaryChunk& operator=(const BinaryChunk&) = delete;
    virtual ~BinaryChunk();

    virtual bool write(GP::Stream& stream, WriteContext* context) const;
    virtual bool read(GP::Stream& stream, ReadContext* context);

    // Deferred: drops the bytes and keeps the writer, which produces the content at every
    // write from then on. Immediate: runs the writer now into new content.
    bool setData(Writer writer, bool deferred);
    // Hands the held bytes to the reader (through a stream over exactly those bytes); false
    // when no bytes are held.
    bool getData(const Reader& reader) const;
    // A reader that takes the content at read time instead of the chunk.
    void setReader(Reader reader) { m_reader = std::move(reader); }

    uint64_t size() const { return m_size; }
    bool holdsBytes() const { return m_content.memory().isOpen(); }
    bool isExternal() const { return m_external; }
    bool hasDeferredWriter() const { return static_cast<bool>(m_writer); }
    const uint8_t* data() const { return m_content.memory().data(); }

private:
    void dropContent();
    bool readContent(GP::Stream& stream, uint64_t length);

    GP::MemoryStream m_content;
    uint64_t m_size = 0;
    Writer m_writer;
    Reader m_reader;
    bool m_external = false;
};

} // namespace OVN::SOUND
