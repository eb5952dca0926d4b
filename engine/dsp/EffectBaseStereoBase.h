#pragma once
// The part of the stereo wrapper that does not depend on the wrapped effect class: the
// life cycle of the two instances, the stereo switch with its fade and the control-rate step
// that completes a switch. controlStep runs on the audio thread; requestStereo on whichever
// thread sets the unit's stereo parameter (user interface or audio); the life cycle on the
// user-interface thread.
//
// A stereo change while the wrapper runs never touches the instances from the requesting
// thread: the request is only recorded, and the audio thread fades the output out, makes the
// change and fades back in.

#include "engine/dsp/EffectBase.h"
#include "engine/dsp/ParameterRamp.h"

#include <atomic>

namespace OVN::DSP {

class EffectBaseStereoBase : public EffectBase {
public:
    static constexpr int kRampLanes = 4;

    bool isStereo() const { return m_stereo.load(std::memory_order_acquire); }
    bool isStereoChangePending() const { return m_pendingStereoChange.load(std::memory_order_acquire); }

    // The fade of the stereo switch: the audio path multiplies its output by it.
    const ParameterRamp<kRampLanes>& ramp() const { return m_ramp; }

    // Switches to stereo (true) or mono (false): at once while the wrapper is off, through a
    // fade-out and fade-in while it runs. Nothing when the wrapper is already in that mode.
    void requestStereo(bool stereo);

    // Once per control block on the audio thread, after the wrapped instances' own control
    // work: advances the ramp, ends the wrapper's fade-out when both instances have stopped,
    // and carries a pending stereo change forward.
    void controlStep();

    // Length of the stereo-change fade: about 20 ms, at least one block.
    static int32_t fadeLengthBlocks(float sampleRate, int32_t blockSize);

    virtual EffectBase& leftEffect() = 0;
    virtual EffectBase& rightEffect() = 0;

protected:
    bool init() override;
    void release() override;
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override;
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    ParameterRamp<kRampLanes> m_ramp;
    std::atomic<bool> m_stereo{false};
    std::atomic<bool> m_pendingStereoChange{false};
    // The mode a pending change goes to (written before m_pendingStereoChange is raised).
    std::atomic<bool> m_requestedStereo{false};
};

} // namespace OVN::DSP
