#pragma once
// A block of bytes that holds one preset's data inside another stream (component presets and
// their stored states); a memory stream can be pointed at its bytes to read or rewrite them in
// place. Used by one thread at a time.

#include <cstdint>
#include <vector>

namespace OVN::GP {
class MemoryStream;
class Stream;
} // namespace OVN::GP

namespace OVN::PM::MGR {

class Chunk {
public:
    Chunk() = default;
    virtual ~Chunk() = default;

    std::vector<uint8_t>& bytes() { return m_bytes; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

    // Stored form: u32 format (1 when written, ignored when read), u32 length, the bytes; in
    // the stream's byte order. False (chunk emptied, storage in its error state) when the
    // length exceeds the bytes that remain or the bytes do not arrive.
    bool read(GP::Stream& stream);
    void write(GP::Stream& stream) const;
    // Points the memory stream at the chunk's own bytes (read-write, fixed size, not owned),
    // so that reads and writes of the stream work on the chunk. An empty chunk leaves the
    // stream untouched.
    void openAsStream(GP::MemoryStream& stream);
    // Takes length bytes (-1: everything up to the end) from the start of the stream's
    // storage. False when the storage is missing or the bytes are not all there.
    bool readAll(GP::Stream& stream, int64_t length = -1);

private:
    std::vector<uint8_t> m_bytes;
};

} // namespace OVN::PM::MGR
