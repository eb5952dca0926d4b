#pragma once
// One chunk of a RIFF file: its id (the four characters read as a big-endian number, so "data"
// is 0x64617461), its body size without padding and access to the body. Used by the one thread
// that owns the chunk list.

#include <cstdint>
#include <memory>

namespace OVN::GP {
class Stream;
}

namespace OVN::MEDIA {

// Chunk and form ids of RIFF WAVE files.
constexpr uint32_t kChunkIdRiff = 0x52494646; // "RIFF"
constexpr uint32_t kChunkIdWave = 0x57415645; // "WAVE"
constexpr uint32_t kChunkIdFormat = 0x666D7420; // "fmt "
constexpr uint32_t kChunkIdData = 0x64617461; // "data"

class ChunkBase {
public:
    explicit ChunkBase(uint32_t id) : m_id(id) {}
    virtual ~ChunkBase() = default;
    ChunkBase(const ChunkBase&) = delete;
    ChunkBase& operator=(const ChunkBase&) = delete;

    // A new chunk of the same class with the same id, size and body.
    virtual std::unique_ptr<ChunkBase> clone() const = 0;
    // Reads size and body from a stream positioned just behind the id.
    virtual void read(GP::Stream& stream) = 0;
    // Writes size and body (the id is the list's part).
    virtual void write(GP::Stream& stream) = 0;
    // Copies body bytes from an offset; answers the bytes copied.
    virtual uint32_t readData(void* buffer, uint32_t offset, uint32_t count) = 0;
    // Writes body bytes at an offset, growing the size to cover them.
    virtual void writeData(const void* buffer, uint32_t offset, uint32_t count) = 0;
    virtual uint32_t getSize() const { return m_size; }
    virtual void setSize(uint32_t size) { m_size = size; }
    // Called on every chunk before the list is written.
    virtual void prepare() {}

    uint32_t id() const { return m_id; }

    // Reads four characters as a big-endian id, whatever the stream's byte order; false when
    // fewer than four bytes were there.
    static bool readId(GP::Stream& stream, uint32_t& id);
    static void writeId(GP::Stream& stream, uint32_t id);

protected:
    uint32_t m_id;
    uint32_t m_size = 0;
};

} // namespace OVN::MEDIA
