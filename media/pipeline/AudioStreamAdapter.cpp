#include "media/pipeline/AudioStreamAdapter.h"

#include "media/stream/AudioStream.h"

namespace ovn::vellatone::media {

const OVN::MEDIA::AudioFormat AudioStreamAdapter::kNoFormat{};

AudioStreamAdapter::~AudioStreamAdapter()
{
    closeStream();
}

void AudioStreamAdapter::setStream(OVN::MEDIA::AudioStream* stream, bool owns)
{
    if (stream != m_stream)
        closeStream();
    m_stream = stream;
    m_ownsStream = owns;
}

const OVN::MEDIA::AudioFormat& AudioStreamAdapter::format() const
{
    return m_stream != nullptr ? m_stream->format() : kNoFormat;
}

void AudioStreamAdapter::closeStream()
{
    m_open = false;
    if (m_ownsStream && m_stream != nullptr) {
        m_stream->detach();
        delete m_stream;
    }
    if (m_ownsStream)
        m_stream = nullptr;
    m_ownsStream = false;
}

} // namespace ovn::vellatone::media
