#pragma once
// The two-channel block an impulse-response builder fills: the channels, their length and the
// per-channel "peak known" marks. Made and filled on the background worker (or the thread that
// builds a response); never touched by the audio thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OVN::DSP {

class ResponseBlock {
public:
    static constexpr int32_t kChannels = 2;

    ResponseBlock() = default;

    int32_t channelCount() const { return kChannels; }
    int32_t length() const { return m_length; }
    // New frames are 0; the capacity only grows.
    void resize(int32_t frames)
    {
        if (frames < 0)
            frames = 0;
        for (auto& channel : m_channels)
            channel.resize(static_cast<size_t>(frames), 0.0f);
        m_length = frames;
    }
    // Sets the first frames samples of every channel to 0.
    void clear(int32_t frames)
    {
        for (auto& channel : m_channels)
            for (int32_t i = 0; i < frames && i < m_length; ++i)
                channel[static_cast<size_t>(i)] = 0.0f;
    }
    float* channel(int32_t c) { return m_channels[c].data(); }
    const float* channel(int32_t c) const { return m_channels[c].data(); }
    // A cached peak of the channel no longer holds.
    void invalidatePeak(int32_t c) { m_peakValid[c] = false; }
    bool isPeakValid(int32_t c) const { return m_peakValid[c]; }

private:
    std::vector<float> m_channels[kChannels];
    bool m_peakValid[kChannels] = {false, false};
    int32_t m_length = 0;
};

} // namespace OVN::DSP
