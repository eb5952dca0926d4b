#pragma once
// The audio binding of most rack units: a ComponentAudioBase with the unit's DSP effect D
// embedded at a fixed address for the binding's lifetime (the process lists and the value
// adaptors hold that address). It initialises the effect on activation, prepares it with one
// channel and releases it on deactivation. Threads: those of ComponentAudioBase; the life
// cycle of the effect runs on the user-interface thread while the rack does not run it.

#include "engine/comp/ComponentAudioBase.h"
#include "engine/dsp/EffectBase.h"

#include <type_traits>

namespace OVN::VLTR::COMP {

template <class D>
class ComponentAudio : public ComponentAudioBase {
    static_assert(std::is_base_of_v<OVN::DSP::EffectBase, D>, "the DSP class must be an EffectBase");

public:
    ComponentAudio() = default;
    // The effect is destroyed with the binding, after the base has deleted the parameters.
    ~ComponentAudio() override = default;

    void activate() override
    {
        ComponentAudioBase::activate();
        m_effect.initialize();
    }
    void deactivate() override
    {
        m_effect.deinitialize();
        ComponentAudioBase::deactivate();
    }
    void prepare(float sampleRate, int32_t blockSize) override { m_effect.prepare(sampleRate, blockSize, 1); }
    void* effect() override { return &m_effect; }
    OVN::DSP::EffectBase* effectBase() override { return &m_effect; }
    void releaseEffect() override { m_effect.deinitialize(); }

    D& dsp() { return m_effect; }

protected:
    alignas(64) D m_effect;
};

} // namespace OVN::VLTR::COMP
