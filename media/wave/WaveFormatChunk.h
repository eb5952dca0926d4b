#pragma once
// The "fmt " chunk of a WAV file: coding, channels, rate and sample width. Used by the thread
// that owns the WAV stream.

#include "media/wave/ChunkBase.h"

namespace OVN::MEDIA {

class WaveFormatChunk : public ChunkBase {
public:
    // Bytes of the six fields; a longer body's extra bytes are skipped by the list.
    static constexpr uint32_t kFieldBytes = 16;

    WaveFormatChunk() : ChunkBase(kChunkIdFormat) {}

    std::unique_ptr<ChunkBase> clone() const override;
    void read(GP::Stream& stream) override;
    // Writes size 16, then the fields, with the byte rate recomputed from the others.
    void write(GP::Stream& stream) override;
    // The body is only reached through the fields.
    uint32_t readData(void*, uint32_t, uint32_t) override { return 0; }
    void writeData(const void*, uint32_t, uint32_t) override {}
    void prepare() override { m_size = kFieldBytes; }

    uint16_t formatTag = 1;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

} // namespace OVN::MEDIA
