#include "sound/container/media/AudioSampleBlock.h"

#include "sound/container/core/StreamAccess.h"

#include "platform/Stream.h"

namespace OVN::SOUND {

bool AudioSampleBlock::allocate(uint32_t channels, uint32_t frames)
{
    if (channels > kMaxChannels)
        return false;
    m_channels.assign(channels, std::vector<float>(frames, 0.0f));
    m_frames = frames;
    return true;
}

void AudioSampleBlock::writeToStream(GP::Stream& stream) const
{
    stream.writeUInt32(1);
    stream.writeUInt32(m_frames);
    stream.writeUInt32(channelCount());
    for (const std::vector<float>& samples : m_channels)
        for (float sample : samples)
            stream.writeFloat(sample);
}

AudioSampleBlock::ReadResult AudioSampleBlock::readFromStream(GP::Stream& stream)
{
    if (stream.readUInt32() != 1)
        return ReadResult::OtherVersion;
    const uint32_t frames = stream.readUInt32();
    const uint32_t channels = stream.readUInt32();
    // frames x channels x 4 bytes must be there before anything is allocated.
    if (!streamGood(stream) || channels > kMaxChannels || !stream.canHold(uint64_t(frames) * channels * 4))
        return ReadResult::Damaged;
    std::vector<std::vector<float>> read(channels, std::vector<float>(frames));
    for (std::vector<float>& samples : read)
        for (float& sample : samples)
            sample = stream.readFloat();
    if (!streamGood(stream))
        return ReadResult::Damaged;
    m_channels = std::move(read);
    m_frames = frames;
    return ReadResult::Read;
}

} // namespace OVN::SOUND
