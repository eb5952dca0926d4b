#pragma once
// The WAV part shared by the WAV decoder and encoder: the chunk list, the format and data
// chunks inside it, the sample converter chosen for the format and a reusable byte buffer.
// Used by the thread that owns the stream.

#include "media/wave/ChunkList.h"

#include <cstdint>
#include <vector>

namespace OVN::MEDIA {

class StreamedChunk;
class WaveFormatChunk;

namespace DETAIL {

struct WaveSampleConverter;

class WaveStreamTools {
public:
    // Largest RIFF size a WAV file can state.
    static constexpr uint64_t kMaxRiffBytes = 0xFFFFFFFFull;

protected:
    WaveStreamTools() = default;
    ~WaveStreamTools() = default;

    // Bytes of one frame with the file's channel count and the converter's sample width.
    uint64_t bytesPerFrame() const;
    // Forgets the chunks and the converter.
    void resetTools();

    ChunkList m_chunks;
    StreamedChunk* m_dataChunk = nullptr;
    WaveFormatChunk* m_formatChunk = nullptr;
    const WaveSampleConverter* m_converter = nullptr;
    std::vector<uint8_t> m_buffer;
};

} // namespace DETAIL
} // namespace OVN::MEDIA
