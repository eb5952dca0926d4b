#pragma once
// Writes WAV files: a 44-byte header, the sample data streamed behind it, and the sizes patched
// in place when the stream is detached. Integer PCM of 8, 16, 24 or 32 bits or 32-bit float.
// Used by one thread at a time (the owner's writer thread).

#include "media/stream/AudioEncoderStream.h"
#include "media/wave/WaveStreamTools.h"

#include <memory>

namespace OVN::GP {
class Stream;
}

namespace OVN::MEDIA {

class WaveEncoderStream : public AudioEncoderStream, protected DETAIL::WaveStreamTools {
public:
    WaveEncoderStream();
    ~WaveEncoderStream() override;

    // Records the storage's position as the start of the file.
    bool attach(GP::IStorage* storage, bool seekable, bool ownsStorage) override;
    // Rewrites the header with the final sizes (and the pad byte behind odd data), then
    // releases the storage.
    void detach() override;
    // Writes the header for the current format and restarts the data at frame 0. False for a
    // width or sample kind without converter.
    bool start() override;
    // Answers the frames written: all of them, or fewer where the file would pass the 4 GiB
    // that a RIFF size can state.
    uint32_t write(const AB::ConstAudioBlock& block) override;
    bool seek(uint64_t frame) override;

    uint64_t position() const { return m_position; }

private:
    std::unique_ptr<GP::Stream> m_stream;
    int64_t m_fileStart = 0;
    uint64_t m_position = 0;
    bool m_headerBuilt = false;
};

// Registers the encoder under the extension "wav".
void registerWaveEncoder();

} // namespace OVN::MEDIA
