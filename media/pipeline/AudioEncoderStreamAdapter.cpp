#include "media/pipeline/AudioEncoderStreamAdapter.h"

#include "engine/ab/AudioBlock.h"
#include "media/pipeline/AudioBlockFeed.h"
#include "media/stream/AudioEncoderStream.h"

namespace ovn::vellatone::media {

void AudioEncoderStreamAdapter::setEncoder(OVN::MEDIA::AudioEncoderStream* encoder, bool owns)
{
    setStream(encoder, owns);
    m_encoder = encoder;
}

bool AudioEncoderStreamAdapter::open()
{
    m_open = m_encoder != nullptr && m_encoder->start();
    return m_open;
}

void AudioEncoderStreamAdapter::close()
{
    const bool owned = m_ownsStream;
    closeStream();
    if (owned)
        m_encoder = nullptr;
}

uint32_t AudioEncoderStreamAdapter::write(OVN::AB::AudioBlock& block)
{
    if (!m_open || m_encoder == nullptr)
        return 0;
    float* pointers[OVN::AB::kMaxBlockChannels];
    const uint32_t frames = block.frameCount();
    uint32_t written = 0;
    while (written < frames) {
        OVN::AB::AudioBlock view;
        OVN::AB::makeSubBlockView(view, pointers, block, written, frames - written);
        const uint32_t n = m_encoder->write(view);
        if (n == 0)
            break;
        written += n;
    }
    return written;
}

} // namespace ovn::vellatone::media
