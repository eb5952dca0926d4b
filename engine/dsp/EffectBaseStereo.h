#pragma once
// Turns a mono effect class D into a switchable stereo effect: two instances of D, of which
// only the left one runs in mono. The wrapper gives the life cycle and the stereo switch (see
// EffectBaseStereoBase for the threads). It takes no host time information itself: the
// instances run on their own clocks. For one-channel classes with processBlock(in pair,
// out pair, frames) and updateControl() (the amplifier models), processStereo and control
// are the binding's process and control functions: audio thread, one block after the other.

#include "engine/dsp/EffectBaseStereoBase.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace OVN::DSP {

template <class D>
class EffectBaseStereo : public EffectBaseStereoBase {
    static_assert(std::is_base_of_v<EffectBase, D>, "the wrapped class must be an EffectBase");

public:
    D& left() { return m_left; }
    D& right() { return m_right; }
    const D& left() const { return m_left; }
    const D& right() const { return m_right; }

    EffectBase& leftEffect() override { return m_left; }
    EffectBase& rightEffect() override { return m_right; }

    // channels: left, right (processed in place) and two work buffers of at least frames
    // samples. Mono: the left instance takes both channels. Stereo: each instance takes one
    // channel on both of its inputs, and each output channel is the mean of its instance's
    // outputs. A running stereo-change fade scales all four buffers.
    void processStereo(int32_t frames, float* const* channels)
    {
        const int32_t state = switchState();
        if (state != kSwitchingOff && state != kOn)
            return;
        const bool stereo = isStereo();
        const auto bytes = static_cast<std::size_t>(frames > 0 ? frames : 0) * sizeof(float);
        if (stereo) {
            std::memcpy(channels[2], channels[1], bytes);
            std::memcpy(channels[3], channels[1], bytes);
            std::memcpy(channels[1], channels[0], bytes);
        }
        float* const leftPair[2] = {channels[0], channels[1]};
        m_left.processBlock(leftPair, leftPair, frames);
        if (m_right.isRunning()) {
            float* const rightPair[2] = {channels[2], channels[3]};
            m_right.processBlock(rightPair, rightPair, frames);
        }
        applyFade(frames, channels);
        if (stereo) {
            for (int32_t j = 0; j < frames; ++j) {
                channels[0][j] = (channels[0][j] + channels[1][j]) * 0.5f;
                channels[1][j] = (channels[2][j] + channels[3][j]) * 0.5f;
            }
        }
    }

    // Once at the end of every block, after processStereo.
    void control()
    {
        m_left.updateControl();
        m_right.updateControl();
        controlStep();
    }

    // The binding's function forms.
    static void processFunction(EffectBase* effect, int32_t frames, float* const* channels)
    {
        static_cast<EffectBaseStereo*>(effect)->processStereo(frames, channels);
    }
    static void controlFunction(EffectBase* effect) { static_cast<EffectBaseStereo*>(effect)->control(); }

private:
    D m_left;
    D m_right;
};

} // namespace OVN::DSP
