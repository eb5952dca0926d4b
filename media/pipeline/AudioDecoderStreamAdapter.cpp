#include "media/pipeline/AudioDecoderStreamAdapter.h"

#include "engine/ab/AudioBlock.h"
#include "media/pipeline/AudioBlockFeed.h"
#include "media/stream/AudioDecoderStream.h"

namespace ovn::vellatone::media {

void AudioDecoderStreamAdapter::setDecoder(OVN::MEDIA::AudioDecoderStream* decoder, bool owns)
{
    setStream(decoder, owns);
    m_decoder = decoder;
    m_position = 0;
}

bool AudioDecoderStreamAdapter::open()
{
    m_open = m_decoder != nullptr && m_decoder->open();
    m_position = 0;
    return m_open;
}

void AudioDecoderStreamAdapter::close()
{
    const bool owned = m_ownsStream;
    closeStream();
    if (owned)
        m_decoder = nullptr;
}

uint32_t AudioDecoderStreamAdapter::read(OVN::AB::AudioBlock& block, uint32_t, bool)
{
    if (!m_open || m_decoder == nullptr)
        return 0;
    block.setSilenceMask(0);
    block.setAllSilent(false);
    const uint32_t got = OVN::AB::feedAudioBlockInParts(*m_decoder, block);
    const int32_t first = static_cast<int32_t>(block.offset());
    OVN::AB::addPositionMarker(block.ranges(), first, static_cast<int32_t>(m_position));
    OVN::AB::addPositionMarker(block.ranges(), first + static_cast<int32_t>(got), static_cast<int32_t>(m_position + got));
    block.ranges().value = static_cast<double>(m_decoder->format().frameCount);
    m_position += got;
    return got;
}

void AudioDecoderStreamAdapter::seek(uint64_t frame)
{
    if (m_decoder != nullptr)
        m_decoder->seek(frame);
    m_position = frame;
}

} // namespace ovn::vellatone::media
