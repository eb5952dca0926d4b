#pragma once
// The part of the stereo wrapper that does not depend on the wrapped effect class: the
// life cycle of the two instances, the stereo switch with its fade and the control-rate step
// that completes a switch. controlStep and the fade run on the audio thread; requestStereo
// on whichever thread sets the unit's stereo parameter (user interface or audio); the life
// cycle on the user-interface thread.
//
// A stereo change while the wrapper runs never touches the instances or the fade from the
// requesting thread: the request is only recorded. The audio thread fades the output to
// silence over about 20 ms, makes the change there and fades back in, so the change can
// never happen at an audible level whatever order the request's writes become visible in.

#include "engine/dsp/EffectBase.h"
#include "engine/dsp/ParameterRamp.h"

#include <atomic>

namespace OVN::DSP {

class EffectBaseStereoBase : public EffectBase {
public:
    static constexpr int kRampLanes = 4;
    // The fade's gain lives in lane 0.
    static constexpr int kFadeLane = 0;
    static constexpr float kFadeSeconds = 0.02f;

    bool isStereo() const { return m_stereo.load(std::memory_order_acquire); }
    bool isStereoChangePending() const { return m_pendingStereoChange.load(std::memory_order_acquire); }

    // The fade of the stereo switch: the audio path multiplies its output by lane 0 while the
    // fade is not idle.
    const ParameterRamp<kRampLanes>& ramp() const { return m_ramp; }

    // Switches to stereo (true) or mono (false): at once while the wrapper is off, through a
    // fade-out and fade-in while it runs. Nothing when the wrapper is already in that mode
    // and no change is pending.
    void requestStereo(bool stereo);

    // Once per control block on the audio thread, after the wrapped instances' own control
    // work: advances the fade, ends the wrapper's fade-out when both instances have stopped,
    // and carries a pending stereo change forward.
    void controlStep();

    // Length of the stereo-change fade: about 20 ms, at least one block.
    static int32_t fadeLengthBlocks(float sampleRate, int32_t blockSize)
    {
        return ParameterRamp<kRampLanes>::lengthInBlocks(kFadeSeconds, sampleRate, blockSize);
    }

    virtual EffectBase& leftEffect() = 0;
    virtual EffectBase& rightEffect() = 0;

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

    // Audio thread: scales the four buffers frame by frame while the fade is not idle.
    void applyFade(int32_t frames, float* const* channels)
    {
        if (frames <= 0 || m_ramp.state() == ParameterRamp<kRampLanes>::kIdle)
            return;
        for (int32_t j = 0; j < frames; ++j) {
            m_ramp.advanceSample();
            const float gain = m_ramp.current(kFadeLane);
            for (int c = 0; c < 4; ++c)
                channels[c][j] *= gain;
        }
    }

private:
    ParameterRamp<kRampLanes> m_ramp;
    std::atomic<bool> m_stereo{false};
    std::atomic<bool> m_pendingStereoChange{false};
    // The latest mode asked for (written before m_pendingStereoChange is raised); the mode
    // itself when no change is pending.
    std::atomic<bool> m_requestedStereo{false};
};

} // namespace OVN::DSP
