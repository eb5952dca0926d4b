#pragma once
// The "data" chunk: its body stays in the source stream, of which the chunk remembers where the
// body starts, so that sample data is read from and written to the file directly. Used by the
// thread that owns the WAV stream.

#include "media/wave/ChunkBase.h"

namespace OVN::MEDIA {

class StreamedChunk : public ChunkBase {
public:
    // Bodies are copied between streams in pieces of this many bytes.
    static constexpr uint32_t kCopyPiece = 1024;

    StreamedChunk() : ChunkBase(kChunkIdData) {}

    std::unique_ptr<ChunkBase> clone() const override;
    void read(GP::Stream& stream) override;
    // Into the source stream only the size is written (the body is already there); into any
    // other stream the body is copied behind it.
    void write(GP::Stream& stream) override;
    // Reads at most the bytes left in the chunk (fewer where the storage ends first).
    uint32_t readData(void* buffer, uint32_t offset, uint32_t count) override;
    void writeData(const void* buffer, uint32_t offset, uint32_t count) override;

    // Makes `stream` the body's home, the body starting at `start`.
    void setSource(GP::Stream* stream, int64_t start);
    GP::Stream* source() const { return m_source; }
    int64_t start() const { return m_start; }
    // Body bytes that were really present when the chunk was read: the stored size, cut to the
    // end of the storage where the file is shorter.
    uint32_t availableSize() const { return m_available; }

private:
    GP::Stream* m_source = nullptr;
    int64_t m_start = 0;
    uint32_t m_available = 0;
};

} // namespace OVN::MEDIA
