#pragma once
// The bottom stage of a recording pipeline: writes blocks to an encoder stream. Runs on the
// recording writer thread; open and close on the control thread inside blocked sections.

#include "media/pipeline/AudioStreamAdapter.h"

#include <cstdint>

namespace OVN::AB {
class AudioBlock;
}
namespace OVN::MEDIA {
class AudioEncoderStream;
}

namespace ovn::vellatone::media {

class AudioEncoderStreamAdapter : public AudioStreamAdapter {
public:
    void setEncoder(OVN::MEDIA::AudioEncoderStream* encoder, bool owns);

    // Writes the file header (the encoder's start); false without an encoder or when it refuses.
    bool open();
    // Completes the file when the adapter owns the encoder.
    void close();
    // Hands the block to the encoder in consecutive parts until every frame is written or the
    // encoder takes none; answers the frames written.
    uint32_t write(OVN::AB::AudioBlock& block);
    OVN::MEDIA::AudioEncoderStream* encoder() const { return m_encoder; }

private:
    OVN::MEDIA::AudioEncoderStream* m_encoder = nullptr;
};

} // namespace ovn::vellatone::media
