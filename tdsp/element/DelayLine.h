#pragma once
// Delays one channel of audio by a whole number of samples that may change while audio runs.
// A fresh line applies a new delay at once; once it has run sample by sample, a change
// crossfades from the old read position to the new one in steps of 1/128. Used on the audio
// thread; processing never allocates.

#include <cstdint>
#include <span>
#include <vector>

namespace DSP {

class DelayLine {
public:
    static constexpr float kFadeStep = 1.0f / 128.0f;

    explicit DelayLine(std::uint32_t maxDelay);

    std::uint32_t getMaxDelay() const { return static_cast<std::uint32_t>(m_ring.size()) - 1; }
    // The pending delay while a change waits, otherwise the current one.
    std::uint32_t getDelay() const;
    // Ignored above the maximum delay.
    void setDelay(std::uint32_t delay);
    // Silences the line and makes it fresh; a pending delay becomes the delay at once.
    void clear();

    float processSample(float x);
    void processInPlace(std::uint32_t count, float* samples);
    // output has the length of input and does not overlap it.
    void process(std::span<const float> input, std::span<float> output);

    // State, for inspection.
    bool isFresh() const { return m_fadeOutReadPos == size(); }
    bool isFading() const { return m_fading; }
    bool isDelayPending() const { return m_delayPending; }
    std::uint32_t writePosition() const { return m_writePos; }
    const std::vector<float>& ring() const { return m_ring; }

private:
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_ring.size()); }
    std::uint32_t currentDelay() const { return (m_writePos + size() - m_readPos) % size(); }
    std::uint32_t positionBehindWrite(std::uint32_t delay) const
    {
        return m_writePos >= delay ? m_writePos - delay : m_writePos + size() - delay;
    }
    void startPendingChange();
    void processShortBlock(std::span<const float> input, std::span<float> output);
    void readDelayed(std::span<const float> input, std::span<float> output);
    void writeBlock(const float* block, std::uint32_t count);
    void writeWholeRing(const float* block, std::uint32_t count);

    std::vector<float> m_ring;
    float m_fadePosition = 0.0f;
    float m_fadeStep = kFadeStep;
    std::uint32_t m_pendingDelay = 0;
    bool m_delayPending = false;
    bool m_fading = false;
    std::uint32_t m_writePos = 0;
    std::uint32_t m_readPos = 0;
    // Read position being faded out; the ring size (no index) marks a fresh line.
    std::uint32_t m_fadeOutReadPos;
};

} // namespace DSP
