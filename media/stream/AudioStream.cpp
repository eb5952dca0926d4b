#include "media/stream/AudioStream.h"

#include "platform/IStorage.h"

namespace OVN::MEDIA {

AudioStream::~AudioStream() = default;

bool AudioStream::seek(uint64_t)
{
    return false;
}

void AudioStream::setFormat(const AudioFormat& format)
{
    m_format = format;
}

bool AudioStream::attach(GP::IStorage* storage, bool seekable, bool ownsStorage)
{
    m_storage = storage;
    m_seekable = seekable;
    m_ownsStorage = ownsStorage;
    m_attached = true;
    return true;
}

void AudioStream::detach()
{
    if (m_ownsStorage)
        delete m_storage;
    m_storage = nullptr;
    m_seekable = false;
    m_ownsStorage = false;
    m_attached = false;
}

} // namespace OVN::MEDIA
