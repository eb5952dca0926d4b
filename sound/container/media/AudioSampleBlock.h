#pragma once
// The samples of an audio sample item: a few channels of float frames and their stored form
// (u32 1, u32 frame count, u32 channel count, then each channel's frames in turn). It carries
// only what the item stores; the engine's audio blocks are a different type. Used by one
// thread at a time.

#include <cstdint>
#include <vector>

namespace OVN::GP {
class Stream;
}

namespace OVN::SOUND {

class AudioSampleBlock {
public:
    // The most channels a block holds.
    static constexpr uint32_t kMaxChannels = 512;

    enum class ReadResult {
        Read,
        OtherVersion, // not version 1: the samples stay as they were
        Damaged,      // counts the block or the remaining bytes cannot hold; nothing changed
    };

    // Channels of `frames` zero samples each; false (nothing changed) beyond kMaxChannels.
    bool allocate(uint32_t channels, uint32_t frames);
    uint32_t channelCount() const { return static_cast<uint32_t>(m_channels.size()); }
    uint32_t frameCount() const { return m_frames; }
    float* channel(uint32_t index) { return m_channels[index].data(); }
    const float* channel(uint32_t index) const { return m_channels[index].data(); }

    void writeToStream(GP::Stream& stream) const;
    ReadResult readFromStream(GP::Stream& stream);

private:
    std::vector<std::vector<float>> m_channels;
    uint32_t m_frames = 0;
};

} // namespace OVN::SOUND
