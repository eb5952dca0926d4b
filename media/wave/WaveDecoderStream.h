#pragma once
// Reads WAV files (RIFF "WAVE", integer PCM of 8, 16, 20, 24 or 32 bits or 32-bit float) into
// float blocks. Every size in the file is bounded by the bytes present, so a damaged file is
// refused or read short, never trusted. Used by one thread at a time.

#include "media/stream/AudioDecoderStream.h"
#include "media/wave/WaveStreamTools.h"

#include <memory>

namespace OVN::GP {
class Stream;
}

namespace OVN::MEDIA {

class WaveDecoderStream : public AudioDecoderStream, protected DETAIL::WaveStreamTools {
public:
    WaveDecoderStream();
    ~WaveDecoderStream() override;

    bool attach(GP::IStorage* storage, bool seekable, bool ownsStorage) override;
    void detach() override;
    // Refuses files without "RIFF"/"WAVE" marks, without "fmt " or "data" chunk, with a coding
    // other than integer PCM or float (extensible files included), a rate of 0 or a width
    // without converter. The frame count covers the sample data really present.
    bool open() override;
    // Frames past the data read as silence; the answer counts only whole frames of data.
    uint32_t read(AB::AudioBlock& block) override;
    // Stores the frame position; the next read starts there.
    bool seek(uint64_t frame) override;

    // The file's chunks as read by open (for callers that keep extra chunks).
    const ChunkList& chunks() const { return m_chunks; }
    uint64_t position() const { return m_position; }

private:
    std::unique_ptr<GP::Stream> m_stream;
    uint64_t m_position = 0;
};

// Registers the decoder under the extension "wav".
void registerWaveDecoder();

} // namespace OVN::MEDIA
