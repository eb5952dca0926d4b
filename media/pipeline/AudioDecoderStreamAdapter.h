#pragma once
// The bottom stage of a reading pipeline: reads a decoder stream into blocks, marks each block
// with the file positions it came from and keeps the read position. Runs on the thread that
// reads the pipeline (the owner's or a decoupling worker).

#include "media/pipeline/AudioStreamAdapter.h"

#include <cstdint>

namespace OVN::AB {
class AudioBlock;
}
namespace OVN::MEDIA {
class AudioDecoderStream;
}

namespace ovn::vellatone::media {

class AudioDecoderStreamAdapter : public AudioStreamAdapter {
public:
    // The decoder to read; see setStream.
    void setDecoder(OVN::MEDIA::AudioDecoderStream* decoder, bool owns);

    // Opens the decoder (reads its header); false without a decoder or when it refuses.
    bool open();
    void close();
    // Fills the block in parts until it is full or the decoder ends; adds the markers for the
    // first frame and the frame behind the last one read, and the source length. Answers the
    // frames read.
    uint32_t read(OVN::AB::AudioBlock& block, uint32_t streamIndex, bool nonBlocking);
    void seek(uint64_t frame);
    uint64_t position() const { return m_position; }

private:
    OVN::MEDIA::AudioDecoderStream* m_decoder = nullptr;
    uint64_t m_position = 0;
};

} // namespace ovn::vellatone::media
