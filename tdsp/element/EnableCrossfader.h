#pragma once
// The bypass crossfade of a top-level element: mixes its processed output with the
// latency-compensated dry signal along a raised-cosine ramp whenever the element turns active or
// inactive. Built on the control side; everything else runs on the audio thread under the host
// lock, without allocating.

#include <cstdint>
#include <vector>

namespace DSP {

class EnableCrossfader {
public:
    enum State : std::uint32_t {
        Processed = 0,
        FadingToBypass = 1,
        Bypassed = 2,
        FadingToProcessed = 3,
    };

    EnableCrossfader(std::uint32_t channels, std::uint32_t rampLength);

    // L = max(length, 1); the ramp is recomputed.
    void SetRampLength(std::uint32_t length);
    // Retargets when the target changes.
    void SetBypass(bool bypass);
    // Aims at the target and puts the crossfader straight into that state; the next change
    // switches without a ramp until a processed block clears the switch-at-once flag.
    void ResetTo(bool bypass);
    void ClearSwitchAtOnce() { m_switchAtOnce = false; }
    // dry and output hold one pointer per channel; output is mixed in place.
    void Process(std::uint32_t frames, float* const* dry, float* const* output);

    std::uint32_t numChannels() const { return m_channels; }
    std::uint32_t rampLength() const { return m_rampLength; }
    State state() const { return m_state; }
    bool bypassTarget() const { return m_bypassTarget; }
    bool switchAtOnce() const { return m_switchAtOnce; }
    const std::vector<float>& ramp() const { return m_ramp; }

private:
    void retarget();

    std::uint32_t m_channels;
    std::uint32_t m_rampLength = 1;
    State m_state = Processed;
    bool m_bypassTarget = false;
    bool m_switchAtOnce = true;
    std::uint32_t m_rampPosition = 0;
    bool m_rampRunning = false;
    std::vector<float> m_ramp;
};

} // namespace DSP
