#pragma once
// Base of every DSP effect object: a fixed life cycle (initialise, prepare for a sample rate,
// block size and channel count, reset, release) and a three-state power switch with an
// optional fade. Life-cycle drivers run on the user-interface thread while the rack does not
// run the effect; the switch drivers run on whichever thread switches the unit, the audio
// thread included, and the audio thread reads the switch state every block.
//
// The drivers (initialize, deinitialize, prepare, reset, switchOnNow, switchOff) are what the
// audio bindings call; an effect implements the hooks (init, release, prepareEffect,
// resetEffect, switchOn, switchOffEffect). Every allocation belongs in init or prepareEffect.

#include "engine/dsp/AlignedObject.h"
#include "engine/dsp/TimeInfoListener.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class EffectBase : public TimeInfoListener, public ovn::memory::aligned_object {
public:
    enum LifeState : int32_t { kUninitialized = 0, kInitialized = 1, kPrepared = 2 };
    enum SwitchState : int32_t { kOff = 0, kSwitchingOff = 1, kOn = 2 };

    EffectBase() = default;
    EffectBase(const EffectBase&) = delete;
    EffectBase& operator=(const EffectBase&) = delete;
    ~EffectBase() override = 0;

    // Drivers.
    // False, with nothing changed, when the effect is already initialised; otherwise the
    // result of init(). Leaves the effect switched off (switchOffEffect(false) is called).
    bool initialize();
    void deinitialize();
    // Calls prepareEffect only when the rate or the block size changed (a rate that is not a
    // number always counts as changed); always resets afterwards.
    void prepare(float sampleRate, int32_t blockSize, int32_t channelCount);
    void reset() { resetEffect(); }
    void switchOnNow(bool fade);
    // From on: fading out (fade) or off. While fading out: a fade request changes nothing,
    // a request without fade ends at off at once.
    void switchOff(bool fade);

    float sampleRate() const { return m_sampleRate; }
    int32_t blockSize() const { return m_blockSize; }
    int32_t channelCount() const { return m_channelCount; }
    int32_t lifeState() const { return m_lifeState; }
    int32_t switchState() const { return m_switchState.load(std::memory_order_acquire); }
    // On or fading out: the rack still runs the effect.
    bool isRunning() const { return switchState() != kOff; }

protected:
    // Hooks every effect defines.
    virtual bool init() = 0;
    virtual void release() = 0;
    virtual void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) = 0;
    // Clears the processing state (delay lines, filters, envelopes); allocates nothing.
    virtual void resetEffect() = 0;
    virtual void switchOn(bool fade) = 0;
    virtual void switchOffEffect(bool fade) = 0;

    // An effect calls this on the audio thread when its fade-out has run out. Only a fade
    // that is still running ends: a switch-on that came in meanwhile is kept.
    void endFadeOut();

private:
    float m_sampleRate = 1.0f;
    int32_t m_blockSize = 1;
    int32_t m_channelCount = 1;
    int32_t m_lifeState = kUninitialized;
    std::atomic<int32_t> m_switchState{kOff};
};

} // namespace OVN::DSP
