#include "media/wave/WaveFormatChunk.h"

#include "platform/Stream.h"

namespace OVN::MEDIA {

std::unique_ptr<ChunkBase> WaveFormatChunk::clone() const
{
    auto copy = std::make_unique<WaveFormatChunk>();
    copy->m_size = m_size;
    copy->formatTag = formatTag;
    copy->channels = channels;
    copy->sampleRate = sampleRate;
    copy->avgBytesPerSec = avgBytesPerSec;
    copy->blockAlign = blockAlign;
    copy->bitsPerSample = bitsPerSample;
    return copy;
}

void WaveFormatChunk::read(GP::Stream& stream)
{
    m_size = stream.readUInt32();
    formatTag = stream.readUInt16();
    channels = stream.readUInt16();
    sampleRate = stream.readUInt32();
    avgBytesPerSec = stream.readUInt32();
    blockAlign = stream.readUInt16();
    bitsPerSample = stream.readUInt16();
}

void WaveFormatChunk::write(GP::Stream& stream)
{
    m_size = kFieldBytes;
    avgBytesPerSec = uint32_t(channels) * sampleRate * (bitsPerSample / 8u);
    stream.writeUInt32(m_size);
    stream.writeUInt16(formatTag);
    stream.writeUInt16(channels);
    stream.writeUInt32(sampleRate);
    stream.writeUInt32(avgBytesPerSec);
    stream.writeUInt16(blockAlign);
    stream.writeUInt16(bitsPerSample);
}

} // namespace OVN::MEDIA
