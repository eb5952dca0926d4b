#pragma once
// A RIFF file as an ordered list of chunks: read from a stream with every count bounded by the
// bytes present, and written back with the RIFF size recomputed. Used by the thread that owns
// the WAV stream.

#include "media/wave/ChunkBase.h"

#include <memory>
#include <vector>

namespace OVN::MEDIA {

class ChunkList {
public:
    static constexpr uint32_t kHeaderLength = 8;

    // Reads the RIFF header and every chunk that starts within the RIFF size. True when the
    // storage ends up good or at its end (a damaged tail leaves the chunks read so far).
    bool read(GP::Stream& stream, bool bigEndian);
    // Prepares every chunk, then writes the header and the chunks, each odd-sized body followed
    // by a zero pad byte.
    void write(GP::Stream& stream);

    // The first chunk with the id, or null.
    ChunkBase* find(uint32_t id) const;
    void insert(size_t index, std::unique_ptr<ChunkBase> chunk);
    // Takes the chunk out of the list and hands it back; null when it is not in the list.
    std::unique_ptr<ChunkBase> release(ChunkBase* chunk);
    void clear() { m_chunks.clear(); }
    size_t size() const { return m_chunks.size(); }
    ChunkBase* at(size_t index) const { return m_chunks[index].get(); }
    // 4 + the sum of (8 + size rounded up to even) over every chunk.
    uint32_t computeRiffSize() const;

    uint32_t riffId = kChunkIdRiff;
    uint32_t formType = kChunkIdWave;
    uint32_t riffSize = 0;

private:
    std::vector<std::unique_ptr<ChunkBase>> m_chunks;
};

} // namespace OVN::MEDIA
