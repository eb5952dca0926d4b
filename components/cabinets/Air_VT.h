#pragma once
// The ambience stage of the cabinet engines: a level in four lanes (0.7 x air in lanes 0 and
// 1, 1.0 in lanes 2 and 3) ramped once per block by its owner, and an on/off switch whose
// fade-out ramps the level to 0. The room model itself is not part of this build: process
// leaves the signal as it is, so only the level and switch behaviour are observable.
// Setters run on the user-interface thread; process and advanceBlock on the audio thread.

#include "engine/dsp/EffectBase.h"

#include <atomic>
#include <cstdint>

namespace OVN::DSP {

class Air_VT : public EffectBase {
public:
    static constexpr float kLevelScale = 0.7f;

    // Any thread: the level lanes 0 and 1 aim at 0.7 x air; the ramp starts at the next block.
    // While the stage is off (neither on nor fading out) the level jumps there at that block.
    void setAir(float air);
    // Audio thread, once per block: advances the level ramp; true when a ramp ended in this
    // block (the owner then ends a fade-out).
    bool advanceBlock();
    // Audio thread: in place.
    void process(float* const* inOut, int32_t frames);

    float level(int lane) const { return m_level[lane]; }
    float levelTarget() const { return m_target.load(std::memory_order_relaxed); }

protected:
    bool init() override;
    void release() override {}
    void prepareEffect(float sampleRate, int32_t blockSize, int32_t channelCount) override;
    void resetEffect() override {}
    void switchOn(bool fade) override;
    void switchOffEffect(bool fade) override;

private:
    std::atomic<float> m_target{0.35f};
    std::atomic<bool> m_targetChanged{false};
    std::atomic<bool> m_fadingOut{false};
    float m_level[4] = {0.35f, 0.35f, 1.0f, 1.0f};
    float m_step[4] = {0, 0, 0, 0};
    float m_rampStep = 1.0f;
    int32_t m_rampBlocks = 1;
    int32_t m_blocksLeft = 0;
};

} // namespace OVN::DSP
